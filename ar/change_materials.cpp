// The animation view's common material on a tracked model's bones and flap, and its restore.
#include "ar/change_materials.h"

#include <algorithm>

#include "app/scene_controller.h"
#include "ar/ar_craniotomies.h"
#include "ar/ar_reference.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace trephine {

namespace {

// The renderer's object, or one of its parents below root, names a mini variant.
bool IsMini(const Renderer* renderer, const SceneObject* root) {
    for (const SceneObject* o = &renderer->object(); o && o != root; o = o->parent())
        if (o->name().find("Mini") != std::string::npos) return true;
    return false;
}

// The first renderer below root on an object switched on (whatever root's own state), depth
// first: the flap the model shows now, where the other craniotomies' flaps (a variant's among
// them) sit beside it switched off.
Renderer* FirstShownRenderer(const SceneObject* root) {
    if (!root) return nullptr;
    for (const auto& child : root->children()) {
        if (!child->activeSelf()) continue;
        if (auto* renderer = child->GetComponent<Renderer>()) return renderer;
        if (Renderer* below = FirstShownRenderer(child.get())) return below;
    }
    return nullptr;
}

void FillSlots(Renderer* renderer, const std::shared_ptr<Material>& material) {
    for (auto& slot : renderer->sharedMaterials) slot = material;
}

}  // namespace

void ChangeMaterials::Start() {
    if (controllers.empty() || !controllers.front() || !imageTracking) return;
    subs_ += imageTracking->OnImageObjSpawned.Subscribe(
        [this](SceneObject* model) { OnModelSpawned(model); });
    for (SceneAR* controller : controllers)
        if (controller)
            subs_ +=
                controller->OnSetAnimationView.Subscribe([this](bool on) { SetAnimationLook(on); });
    subs_ += imageTracking->OnMaterialReset.Subscribe([this] { ResetMaterials(); });
}

void ChangeMaterials::OnDestroy() {
    subs_.Clear();
}

void ChangeMaterials::RecordHotspots(SceneObject* root) {
    if (!root) return;
    for (const auto& child : root->children())
        if (auto* renderer = child->GetComponent<Renderer>())
            materialHotspots.push_back({child->name(), renderer, renderer->sharedMaterial()});
}

void ChangeMaterials::RestoreHotspots() {
    for (const MaterialHotspot& hotspot : materialHotspots)
        if (hotspot.renderer) hotspot.renderer->SetSharedMaterial(hotspot.material);
}

void ChangeMaterials::RestoreSlots(Renderer* renderer, std::size_t from, std::size_t to) const {
    if (!renderer) return;
    to = std::min(to, mats.size());
    for (std::size_t slot = 0; slot < renderer->sharedMaterials.size() && from + slot < to; ++slot)
        renderer->sharedMaterials[slot] = mats[from + slot];
}

void ChangeMaterials::OnModelSpawned(SceneObject* model) {
    materialHotspots.clear();
    mats.clear();
    craniotomyMats_.clear();
    auto* reference = model ? model->GetComponent<ArReference>() : nullptr;
    arReference = reference;
    if (!reference) return;
    if (auto* box = dynamic_cast<BoxArReference*>(reference)) {
        // One kind of model is shown at a time: the other kind's parts are no longer recorded.
        boxArReference = box;
        aneurysmReference = nullptr;
        Renderer* flap = FirstShownRenderer(box->Root_Craniotomy);
        if (!flap) {
            Log::Warning("ChangeMaterials: nessun renderer sotto Root_Craniotomy di " +
                         model->name());
            return;
        }
        RecordHotspots(box->Root_SkullBones);
        mats = flap->sharedMaterials;
        return;
    }
    if (reference->thisType != ArReference::Type::Aneurysm) return;
    aneurysmReference = model->GetComponent<IArCraniotomies>();
    boxArReference = nullptr;
    if (!aneurysmReference) return;
    for (std::size_t i = 0; i < aneurysmReference->ArCraniotomyCount(); ++i) {
        IArCraniotomies::Parts parts = aneurysmReference->ArCraniotomy(i);
        RecordHotspots(parts.bones);
        craniotomyMats_.push_back(mats.size());
        if (Renderer* flap = FirstShownRenderer(parts.root_Craniotomy))
            mats.insert(mats.end(), flap->sharedMaterials.begin(), flap->sharedMaterials.end());
    }
}

void ChangeMaterials::SetAnimationLook(bool on) {
    IArCraniotomies* cranios = craniotomies();
    Renderer* boxFlap = boxArReference && !mats.empty()
                            ? FirstShownRenderer(boxArReference->Root_Craniotomy)
                            : nullptr;
    if (boxFlap && IsMini(boxFlap, boxArReference->Root_Craniotomy))
        boxFlap = nullptr;  // the mini variant keeps its look
    if (!on) {
        RestoreHotspots();
        if (boxFlap) RestoreSlots(boxFlap, 0, mats.size());
        for (std::size_t i = 0; cranios && i < cranios->ArCraniotomyCount(); ++i) {
            IArCraniotomies::Parts parts = cranios->ArCraniotomy(i);
            Renderer* flap = FirstShownRenderer(parts.root_Craniotomy);
            if (!flap || !parts.startingMaterials) continue;
            const auto& starting = *parts.startingMaterials;
            for (std::size_t slot = 0;
                 slot < flap->sharedMaterials.size() && slot < starting.size(); ++slot)
                flap->sharedMaterials[slot] = starting[slot];
        }
        return;
    }
    // Without a common material there is nothing to give: the model keeps its own look.
    if (!toChange) return;
    for (const MaterialHotspot& hotspot : materialHotspots)
        if (hotspot.renderer) hotspot.renderer->SetSharedMaterial(toChange);
    if (boxFlap) FillSlots(boxFlap, toChange);
    for (std::size_t i = 0; cranios && i < cranios->ArCraniotomyCount(); ++i)
        if (Renderer* flap = FirstShownRenderer(cranios->ArCraniotomy(i).root_Craniotomy))
            FillSlots(flap, toChange);
}

void ChangeMaterials::ResetMaterials() {
    RestoreHotspots();
    if (boxArReference)
        if (Renderer* flap = FirstShownRenderer(boxArReference->Root_Craniotomy)) {
            if (IsMini(flap, boxArReference->Root_Craniotomy))
                canChange = false;
            else if (canChange)
                RestoreSlots(flap, 0, mats.size());
        }
    IArCraniotomies* cranios = craniotomies();
    for (std::size_t i = 0; cranios && i < cranios->ArCraniotomyCount(); ++i) {
        SceneObject* root = cranios->ArCraniotomy(i).root_Craniotomy;
        Renderer* flap = FirstShownRenderer(root);
        if (!flap) continue;
        if (IsMini(flap, root)) return;  // the records stay for the variant's own restore
        // Each craniotomy gets its own recorded materials back, not the first one's.
        std::size_t from = i < craniotomyMats_.size() ? craniotomyMats_[i] : mats.size();
        std::size_t to = i + 1 < craniotomyMats_.size() ? craniotomyMats_[i + 1] : mats.size();
        RestoreSlots(flap, from, to);
    }
    materialHotspots.clear();
    mats.clear();
    craniotomyMats_.clear();
    canChange = true;
}

}  // namespace trephine
