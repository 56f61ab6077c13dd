// The e-mail address check of the account forms: one mailbox in the standard Internet message
// syntax (an address, or a display name followed by the address in angle brackets).
#pragma once
#include <string_view>

namespace trephine {

class CheckForWebError {
public:
    // True when email is exactly one mailbox; false for anything else, the empty text included.
    static bool IsEmailValid(std::string_view email);
};

}  // namespace trephine
