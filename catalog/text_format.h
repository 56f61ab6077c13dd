// Text conversions of the catalog: display names from object names (camel case split into words),
// the comma-separated lists and vectors of the catalog file, strict number parsing, and the whole-
// degree angle normalisation shared by the positioning comparisons.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace trephine::TextFormat {

// Reformats a name: RemoveWords drops "_", "Label", "Details", "SkullBase", "BIS", "Left", "Right"
// and "Alt01".."Alt05" (in that order); RemoveNumbers drops every digit; FormatCamelCase puts a
// blank before each inner word and before a trailing number ("FarLateral" -> "Far Lateral").
std::string FormatString(std::string_view InputString, bool RemoveWords, bool RemoveNumbers,
                         bool FormatCamelCase);

// Comma-separated lists, split at every comma with no trimming and empty pieces kept. The number
// forms give nothing when any piece is not a whole number; the vector needs at least three pieces.
std::optional<std::vector<int>> ParseStringIntToList(std::string_view inputString);
std::vector<std::string> ParseStringToStringList(std::string_view inputstring);
std::optional<Vector3> ParseStringToVector(std::string_view inputString);

// Strict number parsing: the whole text is the number (blanks around it allowed), in range, with an
// optional sign; decimals take a point and an optional exponent. Nothing otherwise.
std::optional<std::int32_t> ParseInt(std::string_view text);
std::optional<std::uint32_t> ParseUnsigned(std::string_view text);
std::optional<float> ParseDecimal(std::string_view text);

// Every backslash + "n" pair becomes a line break (how the catalog writes breaks in attributes).
std::string ReplaceLineBreaks(std::string_view text);

// An angle above 180 has 360 subtracted; the result is rounded to a whole number, halves to even.
float ConvertAngle(float InputAngle);

}  // namespace trephine::TextFormat
