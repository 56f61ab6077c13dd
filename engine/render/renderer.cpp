// Renderer material slots and bounds.
#include "engine/render/renderer.h"

namespace trephine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.emplace_back();
    std::shared_ptr<Material>& slot = sharedMaterials[0];
    // The null test matters because an unset or expired ownCopy_ locks to null, which would
    // otherwise match an empty slot and return null.
    if (slot && slot == ownCopy_.lock()) return slot;
    // The copy replaces slot 0, so sharedMaterial() returns it from then on; an empty slot gets a
    // default material instead.
    slot = slot ? slot->Clone(slot->name + " (Instance)") : std::make_shared<Material>();
    ownCopy_ = slot;
    return slot;
}

Bounds Renderer::bounds() const {
    return localBounds().Transformed(transform().localToWorldMatrix());
}

bool Renderer::isVisible() const {
    return isActiveAndEnabled() && mesh() != nullptr;
}

const Mesh* MeshRenderer::mesh() const {
    auto* filter = GetComponent<MeshFilter>();
    return filter ? filter->sharedMesh.get() : nullptr;
}

Bounds MeshRenderer::localBounds() const {
    const Mesh* m = mesh();
    return m ? m->bounds() : Bounds{};
}

Bounds SkinnedMeshRenderer::localBounds() const {
    // The override wins even when there is no mesh; with neither, the result is a default Bounds.
    if (localBoundsOverride) return *localBoundsOverride;
    return sharedMesh ? sharedMesh->bounds() : Bounds{};
}

}  // namespace trephine
