// Text rules of the account forms: passwords lose their spaces, and password lengths count
// UTF-16 units as the service does. How e-mail addresses and country names compare is
// webclient/account_names.h, shared with the service.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace trephine::FormText {

std::string RemoveSpaces(std::string_view text);  // every U+0020 removed
// Length in UTF-16 code units: one per character, two for characters beyond U+FFFF.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace trephine::FormText
