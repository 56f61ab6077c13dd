// The key codes of InputEvent::key: the window system's (SDL's) codes, named here so that the
// code that reads keys (the input handler, the automation driver) builds without the window
// system, as in the windowless builds. The runtime checks at compile time that they match SDL's.
#pragma once

namespace trephine::desktop::keys {

// Keys without a character carry their scan code with this bit set.
inline constexpr int kScancodeBit = 1 << 30;

inline constexpr int kBackspace = '\b';
inline constexpr int kTab = '\t';
inline constexpr int kReturn = '\r';
inline constexpr int kEscape = 27;
inline constexpr int kC = 'c';
inline constexpr int kQ = 'q';
// The marker scenes' shortcuts: a model shown without its marker (V box, B aneurysm), the marker
// found again (N).
inline constexpr int kB = 'b';
inline constexpr int kN = 'n';
inline constexpr int kV = 'v';
inline constexpr int kF11 = 68 | kScancodeBit;
inline constexpr int kKeypadEnter = 88 | kScancodeBit;
inline constexpr int kLeftShift = 225 | kScancodeBit;
inline constexpr int kRightShift = 229 | kScancodeBit;

}  // namespace trephine::desktop::keys
