/*
 * Holds the lookups on the training records and the case-blind text comparisons they share. A
 * chapter finds a series either by a lesson it owns or by a training name, and both lookups return
 * null when nothing fits.
 */
#include "lessons/training_records.h"

#include <algorithm>
#include <cctype>

#include "engine/ui/selectable.h"

namespace trephine {

std::string ToLower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // bytes of non-ASCII text can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ToLower(a) == ToLower(b);
}

// Only assetName is lowered, so lowerPart must already be lower case or it cannot match.
bool NameContains(const std::string& assetName, const char* lowerPart) {
    return ToLower(assetName).find(lowerPart) != std::string::npos;
}

// Compares addresses, so a copy of a lesson is not found.
const ApproachData::Series* ApproachData::SeriesOf(const OverviewLesson* lesson) const {
    if (!lesson) return nullptr;
    for (const Series* s : {&mentalTraining, &hybridTraning, &manualTraining})
        for (const auto& l : *s)
            if (l.get() == lesson) return s;
    return nullptr;
}

const ApproachData::Series* ApproachData::SeriesNamed(const std::string& trainingType) const {
    const std::string name = ToLower(trainingType);
    if (name == "mental training" || name == "mental") return &mentalTraining;
    if (name == "hybrid training" || name == "hybrid") return &hybridTraning;
    if (name == "manual training" || name == "manual") return &manualTraining;
    return nullptr;
}

void HybridStep::SetToggle() {
    if (animationToggle) animationToggle->SetIsOn(true);
}

}  // namespace trephine
