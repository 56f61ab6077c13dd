// Renderer material slots and bounds.
#include "engine/render/renderer.h"

namespace trephine {

void Renderer::SetSharedMaterial(std::shared_ptr<Material> m) {
    if (sharedMaterials.empty())
        sharedMaterials.push_back(std::move(m));
    else
        sharedMaterials[0] = std::move(m);
    ownsSlot0_ = false;
}

std::shared_ptr<Material> Renderer::material() {
    if (sharedMaterials.empty()) sharedMaterials.push_back(std::make_shared<Material>());
    if (!ownsSlot0_) {
        sharedMaterials[0] = sharedMaterials[0]->Clone(sharedMaterials[0]->name + " (Instance)");
        ownsSlot0_ = true;
    }
    return sharedMaterials[0];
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
    if (localBoundsOverride) return *localBoundsOverride;
    return sharedMesh ? sharedMesh->bounds() : Bounds{};
}

}  // namespace trephine
