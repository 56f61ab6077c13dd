// How account names compare: e-mail addresses and country names are the same name whatever
// their case and whichever Unicode form spells them. The app and the local service both use
// these functions, so that a name the form accepts is the name the service finds.
//
// Names compare by their NFKC_Casefold form (Unicode's identifier caseless matching: NFKC, full
// case folding, default-ignorable characters removed). Compatibility folding makes the full-width
// letters some input methods produce, ligatures and other presentation forms the same account as
// the plain letters a person means; for an account's identity, merging such look-alikes is the
// safe side (NFC alone would let "ｅlena" and "elena" be two accounts that read the same). Case
// folding covers every script (ẞ, Σ, Ա, not only ASCII and Latin-1). The key is for comparison
// only: what is shown and stored is the text as typed (see LowerCase for the form fields), and
// the key of a key is the key itself, so stored keys can be folded again safely.
#pragma once
#include <string>
#include <string_view>

namespace trephine::AccountNames {

// The comparison key of a name (UTF-8 in, UTF-8 out): two names are the same name when their
// keys are equal. Text that is not valid UTF-8 is its own key, byte for byte, so it equals only
// itself.
std::string Key(std::string_view name);

// The text in lower case as a person would write it, in NFC: every letter of every script
// lowered (ÜNÏ to ünï, decomposed or not), nothing else changed (no compatibility folding, ß
// stays ß). Invalid UTF-8 comes back unchanged.
std::string LowerCase(std::string_view text);

// Whether HTTP Basic authentication can carry the address as a user name: the credentials are
// "user:password", and the user name ends at the first ':', so an address holding one could
// never sign in.
bool UsableForSignIn(std::string_view email);

}  // namespace trephine::AccountNames
