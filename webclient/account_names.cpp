// Account-name folding and lower-casing on utf8proc.
#include "webclient/account_names.h"

#include <utf8proc.h>

#include <cstdlib>
#include <memory>

namespace trephine::AccountNames {

namespace {

utf8proc_int32_t LowerCodePoint(utf8proc_int32_t c, void*) {
    return utf8proc_tolower(c);
}

// utf8proc's mapping of `text` under `options`, or nothing when the text is not valid UTF-8.
bool Map(std::string_view text, utf8proc_option_t options, utf8proc_custom_func custom,
         std::string& out) {
    utf8proc_uint8_t* mapped = nullptr;
    utf8proc_ssize_t length = utf8proc_map_custom(
        reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
        static_cast<utf8proc_ssize_t>(text.size()), &mapped, options, custom, nullptr);
    std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owner(mapped, &std::free);
    if (length < 0) return false;
    out.assign(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    return true;
}

constexpr auto kKeyOptions = static_cast<utf8proc_option_t>(
    UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT | UTF8PROC_CASEFOLD | UTF8PROC_IGNORE);
constexpr auto kLowerOptions = static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE);

}  // namespace

std::string Key(std::string_view name) {
    std::string key;
    if (!Map(name, kKeyOptions, nullptr, key)) return std::string(name);
    // One pass can leave a character whose folding composes anew with its neighbour (a combining
    // mark folded after the composition step); a second pass settles it, so a key is its own key.
    std::string settled;
    if (Map(key, kKeyOptions, nullptr, settled)) return settled;
    return key;
}

std::string LowerCase(std::string_view text) {
    std::string lower;
    if (!Map(text, kLowerOptions, LowerCodePoint, lower)) return std::string(text);
    return lower;
}

bool UsableForSignIn(std::string_view email) {
    return email.find(':') == std::string_view::npos;
}

}  // namespace trephine::AccountNames
