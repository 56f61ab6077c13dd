// Components that put meshes on screen: MeshFilter holds the mesh, MeshRenderer draws it with
// its material slots, SkinnedMeshRenderer draws a deformable mesh with authored local bounds.
// A renderer draws when it is enabled and its object is active in the hierarchy, for cameras
// whose culling mask includes the object's layer.
#pragma once
#include <memory>
#include <vector>

#include "engine/render/bounds.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/scene/object.h"

namespace trephine {

class MeshFilter : public Component {
  public:
    std::shared_ptr<Mesh> sharedMesh;
};

// What every renderer has: material slots (slot i draws sub-mesh i; extra sub-meshes use the
// last slot) and world bounds.
class Renderer : public Component {
  public:
    std::vector<std::shared_ptr<Material>> sharedMaterials;

    std::shared_ptr<Material> sharedMaterial() const {
        return sharedMaterials.empty() ? nullptr : sharedMaterials.front();
    }
    void SetSharedMaterial(std::shared_ptr<Material> m);  // replaces slot 0 (adds it if none)
    // This renderer's own copy of slot 0, made on first use, so a colour change touches no
    // other renderer sharing the original.
    std::shared_ptr<Material> material();

    // The mesh drawn, or null.
    virtual const Mesh* mesh() const = 0;
    // The mesh-space box used for culling and sorting.
    virtual Bounds localBounds() const = 0;
    Bounds bounds() const;   // world space
    bool isVisible() const;  // enabled, active and has a mesh

  private:
    // The copy material() made. Slot 0 is this renderer's own only while it still holds that
    // copy: whatever else is put there (by SetSharedMaterial or straight into the slot) is shared.
    std::weak_ptr<Material> ownCopy_;
};

class MeshRenderer : public Renderer {
  public:
    const Mesh* mesh() const override;
    Bounds localBounds() const override;
};

class SkinnedMeshRenderer : public Renderer {
  public:
    std::shared_ptr<Mesh> sharedMesh;
    // Authored bounds in mesh space: a deformed mesh leaves its rest-pose bounds, so culling
    // uses these. Unset: the mesh's own bounds.
    std::optional<Bounds> localBoundsOverride;

    const Mesh* mesh() const override { return sharedMesh.get(); }
    Bounds localBounds() const override;
    void SetLocalBounds(const Bounds& b) { localBoundsOverride = b; }
};

}  // namespace trephine
