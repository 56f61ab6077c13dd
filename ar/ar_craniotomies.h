// What a tracked model that offers several craniotomies (the aneurysm model) shows of each one,
// in display order, for the AR timeline and the animation view's material swap. The model's
// reference component fulfils it; a model without it offers no craniotomies of its own.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace trephine {

class Material;
class SceneObject;

class IArCraniotomies {
  public:
    struct Parts {
        std::string name;                        // the catalog craniotomy's name
        SceneObject* root_Animation = nullptr;   // its animated opening
        SceneObject* bones = nullptr;            // the bones around it (one renderer per child)
        SceneObject* root_Craniotomy = nullptr;  // the craniotomy's model
        // The materials the craniotomy's model started with; none when not given.
        const std::vector<std::shared_ptr<Material>>* startingMaterials = nullptr;
    };

    virtual ~IArCraniotomies() = default;
    virtual std::size_t ArCraniotomyCount() const = 0;
    virtual Parts ArCraniotomy(std::size_t index) const = 0;
};

}  // namespace trephine
