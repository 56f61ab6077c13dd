// A recursive-descent reader of the mailbox grammar of RFC 5322 section 3.4 (without the
// obsolete forms): mailbox = name-addr / addr-spec, with comments and folding white space
// wherever the grammar allows them. Text outside US-ASCII is accepted in atoms and quoted
// strings, as internationalised mail allows.
#include "account/check_for_web_error.h"

namespace trephine {

namespace {

// Reads one mailbox from left to right. pos_ is the shared cursor: a reader that succeeds leaves
// it after what it read, while one that fails may leave it anywhere, so whoever tries an
// alternative saves and restores it. failed_ carries a malformed comment out of SkipCfws, which
// returns nothing.
class MailboxReader {
public:
    explicit MailboxReader(std::string_view s) : s_(s) {}

    bool ReadMailbox() {
        // The bare address goes first. For "Ann <a@b>" it reads "Ann ", finds no "@" and fails, so
        // the cursor returns to 0 and the name form is tried. AtEnd in both branches refuses
        // trailing text, as in "a@b c".
        std::size_t start = pos_;
        if (ReadAddrSpec() && AtEnd()) return true;
        pos_ = start;
        return ReadNameAddr() && AtEnd();
    }

private:
    bool AtEnd() {
        SkipCfws();
        return pos_ == s_.size();
    }
    bool Peek(char c) const { return pos_ < s_.size() && s_[pos_] == c; }
    bool Eat(char c) {
        if (!Peek(c)) return false;
        ++pos_;
        return true;
    }

    static bool IsWsp(char c) { return c == ' ' || c == '\t'; }
    static bool IsAtext(unsigned char c) {
        if (c >= 0x80) return true;  // UTF-8 of internationalised addresses
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
        switch (c) {
            case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-':
            case '/': case '=': case '?': case '^': case '_': case '`': case '{': case '|': case '}': case '~':
                return true;
        }
        return false;
    }
    // The unsigned parameter matters: where char is signed, UTF-8 bytes would arrive negative and
    // fail the 0x80 test.
    static bool IsVisible(unsigned char c) { return (c >= 33 && c <= 126) || c >= 0x80; }

    // FWS: white space, optionally with a CRLF folded before more white space.
    bool SkipFws() {
        std::size_t start = pos_;
        while (pos_ < s_.size()) {
            if (IsWsp(s_[pos_])) {
                // A CRLF counts only when white space follows, so a line break at the very end of
                // the text is not skipped and the mailbox is refused.
                ++pos_;
            } else if (s_.substr(pos_, 2) == "\r\n" && pos_ + 2 < s_.size() && IsWsp(s_[pos_ + 2])) {
                pos_ += 3;
            } else {
                break;
            }
        }
        return pos_ > start;
    }
    // comment = "(" *([FWS] ccontent) [FWS] ")", nesting allowed.
    bool ReadComment(int depth = 0) {
        // The outermost comment has depth 0, so 65 nested levels are read and the next is refused.
        // The cap bounds the recursion on a long run of "(".
        if (depth > 64 || !Eat('(')) return false;
        while (true) {
            SkipFws();
            if (pos_ >= s_.size()) return false;
            char c = s_[pos_];
            if (c == ')') {
                ++pos_;
                return true;
            }
            if (c == '(') {
                if (!ReadComment(depth + 1)) return false;
            } else if (c == '\\') {
                // An escaped character is taken together with its backslash, so "\)" does not
                // close the comment. A backslash at the end of the text fails.
                if (pos_ + 1 >= s_.size() || !(IsVisible(s_[pos_ + 1]) || IsWsp(s_[pos_ + 1]))) return false;
                pos_ += 2;
            } else if (IsVisible(c)) {
                ++pos_;
            } else {
                return false;
            }
        }
    }
    void SkipCfws() {
        while (true) {
            SkipFws();
            std::size_t save = pos_;
            if (!Peek('(')) return;
            if (!ReadComment()) {
                // The cursor goes back to the "(", which no reader accepts next, and the flag
                // tells the readers that end by testing it.
                pos_ = save;
                failed_ = true;
                return;
            }
        }
    }
    bool ReadAtomText() {
        std::size_t start = pos_;
        while (pos_ < s_.size() && IsAtext(s_[pos_])) ++pos_;
        return pos_ > start;
    }
    // dot-atom = [CFWS] 1*atext *("." 1*atext) [CFWS]
    bool ReadDotAtom() {
        SkipCfws();
        if (!ReadAtomText()) return false;
        // Each dot needs atom text right after it, so "a..b" and "a." fail, and a leading dot
        // fails at the first ReadAtomText.
        while (Peek('.')) {
            ++pos_;
            if (!ReadAtomText()) return false;
        }
        SkipCfws();
        return !failed_;
    }
    // A display-name word takes no dots: J. Smith before the angle bracket is refused, while "J.
    // Smith" in quotes is read by ReadQuotedString.
    bool ReadAtom() {
        SkipCfws();
        if (!ReadAtomText()) return false;
        SkipCfws();
        return !failed_;
    }
    // quoted-string = [CFWS] DQUOTE *([FWS] qcontent) [FWS] DQUOTE [CFWS]
    bool ReadQuotedString() {
        SkipCfws();
        if (!Eat('"')) return false;
        while (true) {
            SkipFws();
            if (pos_ >= s_.size()) return false;
            char c = s_[pos_];
            // The closing quote may come at once, so an empty quoted string is accepted.
            if (c == '"') {
                ++pos_;
                break;
            }
            if (c == '\\') {
                if (pos_ + 1 >= s_.size() || !(IsVisible(s_[pos_ + 1]) || IsWsp(s_[pos_ + 1]))) return false;
                pos_ += 2;
            } else if (IsVisible(c) && c != '"') {
                ++pos_;
            } else {
                return false;
            }
        }
        SkipCfws();
        return !failed_;
    }
    // domain-literal = [CFWS] "[" *([FWS] dtext) [FWS] "]" [CFWS]
    bool ReadDomainLiteral() {
        SkipCfws();
        if (!Eat('[')) return false;
        while (true) {
            SkipFws();
            if (pos_ >= s_.size()) return false;
            unsigned char c = s_[pos_];
            if (c == ']') {
                ++pos_;
                break;
            }
            // Only the characters are checked, not whether they form a network address: both [1]
            // and [] pass.
            if (c == '[' || c == '\\' || !IsVisible(c)) return false;
            ++pos_;
        }
        SkipCfws();
        return !failed_;
    }
    // addr-spec = local-part "@" domain
    bool ReadAddrSpec() {
        std::size_t start = pos_;
        if (!ReadDotAtom()) {
            pos_ = start;
            // The flag is cleared with the cursor, because ReadQuotedString ends by testing it and
            // a leftover true would refuse a good alternative.
            failed_ = false;
            if (!ReadQuotedString()) return false;
        }
        if (!Eat('@')) return false;
        std::size_t domainStart = pos_;
        // A single label is enough: "a@b" passes, with no dot required in the domain.
        if (ReadDotAtom()) return true;
        pos_ = domainStart;
        failed_ = false;
        return ReadDomainLiteral();
    }
    // name-addr = [display-name] angle-addr; display-name = 1*word; word = atom / quoted-string
    bool ReadNameAddr() {
        // Each round either stops at "<" or consumes at least one word, so the loop ends. No word
        // at all is fine: "<a@b>" breaks out in the first round.
        while (true) {
            std::size_t save = pos_;
            SkipCfws();
            if (Peek('<')) break;
            pos_ = save;
            failed_ = false;
            if (ReadAtom()) continue;
            pos_ = save;
            failed_ = false;
            if (ReadQuotedString()) continue;
            return false;
        }
        if (!Eat('<')) return false;
        if (!ReadAddrSpec()) return false;
        return Eat('>');
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

bool CheckForWebError::IsEmailValid(std::string_view email) {
    if (email.empty()) return false;
    // A new reader for each call starts with a zero cursor and a clear flag. Outer spaces and
    // comments are accepted too, so a true result does not mean the text is a bare address.
    return MailboxReader(email).ReadMailbox();
}

}  // namespace trephine
