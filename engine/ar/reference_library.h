// The AR reference image library: a JSON file of the printed markers, each with its name (which
// selects the model shown for it), its physical width and its picture.
//
//   { "images": [ { "name": "AR Aneurysm_Pterional", "widthMeters": 0.15,
//                   "picture": "AR/Markers/AneurysmPterional" }, ... ] }
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "engine/ar/ar_service.h"

namespace trephine {

inline constexpr const char* kReferenceLibrary = "AR/ReferenceImages";

// The library from JSON text; nothing with *error naming the entry and the field at fault.
std::optional<std::vector<ReferenceImage>> ParseReferenceLibrary(const std::string& json,
                                                                 std::string* error);
// The library resource of the content (kReferenceLibrary).
std::optional<std::vector<ReferenceImage>> LoadReferenceLibrary(std::string* error);

}  // namespace trephine
