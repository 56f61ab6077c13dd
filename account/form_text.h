// Text rules of the account forms: passwords lose their spaces, e-mail addresses and country
// names compare in lower case, and password lengths count UTF-16 units as the service does.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace trephine::FormText {

std::string RemoveSpaces(std::string_view text);  // every U+0020 removed
// Lower case of ASCII letters and of the Latin-1 capitals (À..Þ but ×), so "Åland" and
// "åland" meet; every other character stays as it stands.
std::string ToLower(std::string_view utf8);
// Length in UTF-16 code units: one per character, two for characters beyond U+FFFF.
std::size_t Utf16Length(std::string_view utf8);

}  // namespace trephine::FormText
