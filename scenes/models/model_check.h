// The content check of the craniotomy models: for every catalog craniotomy, the scene objects
// and the operation-field template its steps look up must exist.
#pragma once
#include <string>
#include <vector>

namespace trephine::models {

// What the catalog and the marker files ask of the models for one craniotomy.
struct CraniotomyModelRequest {
    std::string name;                      // catalog name (blanks allowed; the key drops them)
    std::vector<std::string> bonesToHide;  // BonesToHide
    std::string deformStructure;           // objectToDisableDuringDeform
    std::vector<std::string> hotspots;     // TimeStampPos of every marker
    float lastMarkerTime = 0;              // seconds; the clip must reach it
};

// The key of a craniotomy name: the name without blanks.
std::string CraniotomyKey(const std::string& name);

// One message per missing piece ("Pterional: no bone flap CR_Pterional" ...) or mesh that is
// missing or empty ("Pterional: CR_Pterional/Flap has an empty mesh"), and one when the head
// model cannot be read; empty when all is there. Builds the head and instantiates each template, so it needs a running engine; the
// objects it makes are destroyed before it returns.
std::vector<std::string> CheckCraniotomyModels(
    const std::vector<CraniotomyModelRequest>& craniotomies);

}  // namespace trephine::models
