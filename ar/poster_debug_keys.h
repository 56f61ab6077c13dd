// The debug keys of the marker experiences on a desktop: a key typed on the keyboard stands in
// for a marker seen, so a model can be looked at without printing its marker. Never on a phone.
#pragma once

namespace trephine {

// Whether `key` (a lower-case letter, either case typed) was typed this frame on a desktop.
bool DebugKeyTyped(char key);

}  // namespace trephine
