// The printed AR markers: each drawn by the project from its own head model (shaded, as seen
// from the marker's side), a seeded texture and its title, so that it is rich in features and
// unlike the others. `trephine markers --out DIR` writes each at 300 dpi as a PNG and all of them
// as one print-ready PDF at their physical sizes; `--references` writes the small reference
// pictures the tracker learns (content/AR/Markers).
#pragma once
#include <string>

namespace trephine::desktop {

// Draws the marker of the library entry `name` into a PNG of `pixels` square; false with *error.
bool WriteMarkerPng(const std::string& name, int pixels, const std::string& path,
                    std::string* error);

}  // namespace trephine::desktop
