// The head model built from the MRI templates: the scalp, the skull, the brain split into its
// lobes, the deep structures, the endonasal corridor and the vessels, in head space.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tools/anatomy/glb.h"
#include "tools/anatomy/surfaces.h"

namespace trephine::anatomy {

// The template files the head is built from, in one folder.
struct TemplateFiles {
    std::string head;        // the whole head, 1 mm (ch2)
    std::string brain;       // the extracted brain, 1 mm (ch2bet)
    std::string fineBrain;   // the extracted brain, 0.5 mm (ch2better)
    std::string labels;      // the AAL atlas volume
    std::string labelNames;  // its "index name code" lines
    static TemplateFiles In(const std::string& folder);
    std::vector<std::string> All() const;
};

// Reports a stage as it starts ("reading the templates", "the skull" ...).
using Progress = std::function<void(const std::string& stage)>;

// Where the cranium's centre lies in the template: the middle of the brain's extent left to
// right and front to back, and the height the head model's vault is centred at under its top.
HeadFrame FrameFromBrain(const Volume& brain);

// Builds every part of Head.glb. Throws AnatomyError naming the file when a template is missing
// or unusable.
std::vector<Part> BuildHead(const TemplateFiles& files, const Progress& progress);

}  // namespace trephine::anatomy
