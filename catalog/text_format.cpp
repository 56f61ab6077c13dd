// Text conversions of the catalog. The camel-case split is a hand-written scan: the rule needs a
// look-behind of variable length ("not when everything before is capitals"), which std::regex
// lacks, and a scan is linear where a backtracking engine is not.
#include "catalog/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "engine/math/mathf.h"

namespace trephine::TextFormat {

namespace {

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpperOrDigit(char c) {
    return IsUpper(c) || IsDigit(c);
}
// White space around a number: tab to carriage return, and the blank.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

void RemoveAll(std::string& s, std::string_view word) {
    std::string out;
    out.reserve(s.size());
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(word, from)) != std::string::npos; from = at + word.size())
        out.append(s, from, at - from);
    if (from == 0) return;
    out.append(s, from, std::string::npos);
    s = std::move(out);
}

// Splits camel case: scanning left to right (never at the first character), a blank goes before
//  (a) a capital followed by a small letter;
//  (b) a run of capitals and digits followed by a capital and a small letter, or by the end of the
//      text, unless every character before the run is a capital from the start of the text; the
//      run ends before that capital;
//  (c) a run of digits.
// The alternatives are tried in that order at each position; a match resumes the scan after it.
// "The end of the text" also admits one final line break, as the rule's end anchor does.
class CamelCaseSplitter {
  public:
    explicit CamelCaseSplitter(std::string_view s) : s_(s) {
        while (leadingCapitals_ < s_.size() && IsUpper(s_[leadingCapitals_])) ++leadingCapitals_;
    }

    std::string Run() {
        std::string out;
        out.reserve(s_.size() + s_.size() / 4);
        std::size_t copied = 0;
        for (std::size_t p = 1; p < s_.size();) {
            std::size_t end = MatchAt(p);
            if (end == 0) {
                ++p;
                continue;
            }
            out.append(s_.substr(copied, p - copied));
            out += ' ';
            out.append(s_.substr(p, end - p));
            copied = p = end;
        }
        out.append(s_.substr(copied));
        return out;
    }

  private:
    bool AtEnd(std::size_t q) const {
        return q == s_.size() || (q + 1 == s_.size() && s_[q] == '\n');
    }

    // End of the run of capitals and digits holding p; shared by every p of the run so the scan
    // stays linear on long runs.
    std::size_t RunEnd(std::size_t p) {
        if (p >= runEnd_) {
            runEnd_ = p;
            while (runEnd_ < s_.size() && IsUpperOrDigit(s_[runEnd_])) ++runEnd_;
        }
        return runEnd_;
    }

    // End of the match starting at p, or 0 for none.
    std::size_t MatchAt(std::size_t p) {
        const std::size_t n = s_.size();
        if (IsUpper(s_[p]) && p + 1 < n && IsLower(s_[p + 1])) return p + 2;
        if (IsUpperOrDigit(s_[p]) && p > leadingCapitals_) {
            std::size_t q = RunEnd(p);
            if (AtEnd(q)) return q;
            if (q - 1 > p && IsUpper(s_[q - 1]) && q < n && IsLower(s_[q])) return q - 1;
        }
        if (IsDigit(s_[p])) {
            std::size_t q = p;
            while (q < n && IsDigit(s_[q])) ++q;
            return q;
        }
        return 0;
    }

    std::string_view s_;
    std::size_t leadingCapitals_ = 0;
    std::size_t runEnd_ = 0;
};

// Calls piece(text) for every piece between commas, empty ones included; stops when it says false.
template <typename Piece>
bool ForEachPiece(std::string_view s, Piece piece) {
    for (std::size_t from = 0;;) {
        std::size_t comma = s.find(',', from);
        if (comma == std::string_view::npos) return piece(s.substr(from));
        if (!piece(s.substr(from, comma - from))) return false;
        from = comma + 1;
    }
}

std::size_t PieceCount(std::string_view s) {
    return 1 + static_cast<std::size_t>(std::count(s.begin(), s.end(), ','));
}

// Sign and digits of a whole number; nothing when the text is anything else or out of 64 bits.
std::optional<std::int64_t> ParseWhole(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        if (!IsDigit(c)) return std::nullopt;
        if (value > (std::numeric_limits<std::int64_t>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::string FormatString(std::string_view InputString, bool RemoveWords, bool RemoveNumbers,
                         bool FormatCamelCase) {
    std::string s(InputString);
    if (RemoveWords) {
        static constexpr std::string_view kWords[] = {"_",     "Label", "Details", "SkullBase",
                                                      "BIS",   "Left",  "Right",   "Alt01",
                                                      "Alt02", "Alt03", "Alt04",   "Alt05"};
        for (std::string_view word : kWords) RemoveAll(s, word);
    }
    if (RemoveNumbers) std::erase_if(s, IsDigit);
    if (FormatCamelCase) s = CamelCaseSplitter(s).Run();
    return s;
}

std::optional<std::vector<int>> ParseStringIntToList(std::string_view inputString) {
    std::vector<int> values;
    values.reserve(PieceCount(inputString));
    bool ok = ForEachPiece(inputString, [&](std::string_view piece) {
        auto value = ParseInt(piece);
        if (value) values.push_back(*value);
        return value.has_value();
    });
    if (!ok) return std::nullopt;
    return values;
}

std::vector<std::string> ParseStringToStringList(std::string_view inputstring) {
    std::vector<std::string> out;
    out.reserve(PieceCount(inputstring));
    ForEachPiece(inputstring, [&](std::string_view piece) {
        out.emplace_back(piece);
        return true;
    });
    return out;
}

std::optional<Vector3> ParseStringToVector(std::string_view inputString) {
    Vector3 v;
    int index = 0;
    bool ok = ForEachPiece(inputString, [&](std::string_view piece) {
        auto value = ParseInt(piece);
        if (value && index < 3) v[index] = static_cast<float>(*value);
        ++index;
        return value.has_value();
    });
    if (!ok || index < 3) return std::nullopt;
    return v;
}

std::optional<std::int32_t> ParseInt(std::string_view text) {
    auto value = ParseWhole(text);
    if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
        *value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

std::optional<std::uint32_t> ParseUnsigned(std::string_view text) {
    auto value = ParseWhole(text);
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<float> ParseDecimal(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Digits, an optional point with digits, an optional exponent: checked here so that the
    // converter below never sees its own extras (infinity, nan, hexadecimal).
    std::size_t i = 0, mantissaDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++mantissaDigits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && IsDigit(s[i]); ++i) ++mantissaDigits;
    if (mantissaDigits == 0) return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    // Whole frame numbers (the usual marker time) below 2^24 are exact as floats: no converter.
    if (mantissaDigits == s.size() && s.size() <= 7) {
        std::int32_t whole = 0;
        for (char c : s) whole = whole * 10 + (c - '0');
        return negative ? -static_cast<float>(whole) : static_cast<float>(whole);
    }
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

std::string ReplaceLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at; (at = text.find("\\n", from)) != std::string_view::npos; from = at + 2) {
        out.append(text.substr(from, at - from));
        out += '\n';
    }
    out.append(text.substr(from));
    return out;
}

float ConvertAngle(float InputAngle) {
    if (InputAngle > 180.0f) InputAngle -= 360.0f;
    return Mathf::RoundHalfEven(InputAngle);
}

}  // namespace trephine::TextFormat
