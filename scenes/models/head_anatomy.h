// The head taken from the MRI template: the meshes the asset build writes to
// "Models/Anatomy/Head" (one named node per structure: Skin, Skull, the lobes, the cerebellum and
// brainstem, the ventricles, the endonasal corridor, the vessels), in head space, and the radial
// profiles of its skull and scalp that the models placed over them follow.
//
// Head space as everywhere in the models: metres, origin at the centre of the cranium, y up, the
// face along +z, the patient's right at +x.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/render/mesh.h"

namespace trephine::models {

// The model's resource path (the file is "<path>.glb" under the generated assets).
inline constexpr const char* kHeadAnatomyPath = "Models/Anatomy/Head";

// The outer surface of a closed-ish mesh seen from the origin: the farthest point along each
// direction, on a 2-degree grid of azimuth and elevation (Direction()), read back bilinearly.
class RadialProfile {
  public:
    RadialProfile() = default;
    explicit RadialProfile(const Mesh& mesh);
    float Radius(Vector3 direction) const;
    Vector3 Point(Vector3 direction) const { return direction.normalized() * Radius(direction); }

  private:
    static constexpr int kColumns = 180, kRows = 91;  // azimuth -180..180, elevation -90..90
    std::vector<float> radius_ = std::vector<float>(kColumns * kRows, 0.08f);
};

class HeadAnatomy {
  public:
    // The loaded model, read and prepared on first use and kept while the resource cache keeps
    // the file. Throws ModelError naming the file when it is missing or malformed, or lacks
    // the Skin or the Skull.
    static std::shared_ptr<const HeadAnatomy> Load();

    const std::string& file() const { return file_; }
    // The structure's mesh (node transforms applied), or null when the model has none by that name.
    std::shared_ptr<const Mesh> Find(const std::string& name) const;
    // The same, throwing ModelError ("<file>: no mesh <name>" or "... is empty") when absent.
    const std::shared_ptr<const Mesh>& Get(const std::string& name) const;
    // The skull's outer table and the scalp along a direction from the origin.
    Vector3 SkullPoint(Vector3 direction) const { return skull_.Point(direction); }
    Vector3 ScalpPoint(Vector3 direction) const { return scalp_.Point(direction); }
    // The skull's outer table alone (its faces that look away from the centre).
    const std::shared_ptr<const Mesh>& outerTable() const { return outerTable_; }

  private:
    std::string file_;
    std::map<std::string, std::shared_ptr<const Mesh>> meshes_;
    RadialProfile skull_, scalp_;
    std::shared_ptr<const Mesh> outerTable_;
    friend struct HeadAnatomyBuilder;
};

// The scanned skull's and scalp's surfaces along a direction (the loaded head's profiles; the
// modelled SkullPoint and ScalpPoint when the model cannot be read).
Vector3 HeadSkullPoint(Vector3 direction);
Vector3 HeadScalpPoint(Vector3 direction);

}  // namespace trephine::models
