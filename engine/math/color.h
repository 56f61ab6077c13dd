// RGBA colour in floats 0..1, with the "#RRGGBB" form rich-text tags use.
#pragma once
#include <cstdio>
#include <string>

#include "engine/math/mathf.h"

namespace trephine {

// Plain colour value whose arithmetic works on four channels alike, alpha included, and never
// clamps, so sums and scaled colours can leave 0..1. The range is enforced only when a colour is
// turned into text.
struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }

    // Clamping t keeps the result between x and y: t = 1.5 gives the same as t = 1.
    static Color Lerp(Color x, Color y, float t) {
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    // "#RRGGBB" (alpha dropped), upper case.
    std::string ToHtmlRGB() const {
        // Exactly "#", six digits and the terminating null.
        char buf[8];
        // Clamping first keeps each channel to two hex digits; adding 0.5 rounds to nearest, so
        // yellow() gives "#FFEB04".
        auto c = [](float v) { return static_cast<unsigned>(Mathf::Clamp01(v) * 255.0f + 0.5f); };
        std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c(r), c(g), c(b));
        return buf;
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

}  // namespace trephine
