// The animation view's look of a tracked model: while the view is on, the skull bones and the
// craniotomy's flap share one material (`toChange`), so the opening reads as one surface; when it
// goes off, and before the tracker hides the model (OnMaterialReset), every part gets its own
// materials back. The materials are recorded each time a tracked model is shown.
//
//   box model (ArReference::Type::BoxAr)        the children of Root_SkullBones, and the first
//                                               renderer switched on under Root_Craniotomy (the
//                                               craniotomy shown, in all its slots; never on a
//                                               "Mini" variant)
//   aneurysm model (Type::Aneurysm)             for each of its craniotomies (IArCraniotomies):
//                                               the children of its bones and the first renderer
//                                               switched on under its craniotomy's model
//
// The craniotomy roots may hold every craniotomy's model with only the one shown switched on:
// the renderer recorded and restored is always that one.
//
// A box model without a renderer under Root_Craniotomy is logged and left as it is.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class ArReference;
class BoxArReference;
class IArCraniotomies;
class ImageTracking;
class Material;
class Renderer;
class SceneAR;

// A part of the model whose single material the animation view replaces.
struct MaterialHotspot {
    std::string _name;
    Ref<Renderer> renderer;
    std::shared_ptr<Material> material;  // the renderer's own material
};

class ChangeMaterials : public Component {
  public:
    // Fields
    std::vector<SceneAR*> controllers;  // their OnSetAnimationView switches the look
    ImageTracking* imageTracking = nullptr;
    std::shared_ptr<Material> toChange;  // the common material of the animation view
    std::vector<MaterialHotspot> materialHotspots;
    std::vector<std::shared_ptr<Material>> mats;  // the craniotomy models' own materials
    // The tracked model's references; they read as null once the model is gone.
    Ref<ArReference> arReference;
    Ref<BoxArReference> boxArReference;
    IArCraniotomies* aneurysmReference = nullptr;  // the aneurysm model's craniotomies (on
                                                   // arReference's object)
    bool canChange = true;

    // Operations (what the subscriptions run)
    void OnModelSpawned(SceneObject* model);
    void SetAnimationLook(bool on);
    void ResetMaterials();

    void Start() override;
    void OnDestroy() override;

  private:
    // aneurysmReference while its model lives.
    IArCraniotomies* craniotomies() const { return arReference ? aneurysmReference : nullptr; }
    void RecordHotspots(SceneObject* root);
    void RestoreHotspots();
    // Gives the renderer, slot by slot, the recorded materials mats[from, to) (as many as it has
    // slots).
    void RestoreSlots(Renderer* renderer, std::size_t from, std::size_t to) const;

    // Where each aneurysm craniotomy's own materials start in `mats`, so that each gets its own
    // back.
    std::vector<std::size_t> craniotomyMats_;
    SubscriptionSet subs_;
};

}  // namespace trephine
