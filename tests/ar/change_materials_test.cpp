// The animation view's common material on a tracked model: swapped in and restored on a box
// model and on a model with several craniotomies, kept off a mini variant's flap, and the box
// model without a flap renderer.
#include "ar/change_materials.h"

#include <gtest/gtest.h>

#include "app/scene_controller.h"
#include "ar/ar_craniotomies.h"
#include "ar/ar_reference.h"
#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "tests/ar/ar_model_fixture.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;
using trephine::testing::FixtureAr;
using trephine::testing::FixtureCraniotomies;

namespace {

using Materials = std::vector<std::shared_ptr<Material>>;

// Each call creates a separate material. The tests compare shared pointers, so two materials with
// the same name still count as different.
std::shared_ptr<Material> Named(const std::string& name) {
    return std::make_shared<Material>(name);
}

Renderer* AddRenderer(SceneObject* parent, const std::string& name, Materials materials) {
    auto* renderer = CreateObject(name, parent)->AddComponent<MeshRenderer>();
    renderer->sharedMaterials = std::move(materials);
    return renderer;
}

// Builds the swap component with a tracker and a controller whose events the tests raise by hand.
// Show announces a model, View switches the animation view, and the results are read from the
// renderers straight afterwards, without a frame in between, so the swap has to react within the
// event itself.
class ChangeMaterialsTest : public EngineTest {
  protected:
    ChangeMaterialsTest() {
        SceneObject* tracking = CreateObject("ImageTracking");
        tracking->SetActive(false);  // the tests raise its events
        imageTracking = tracking->AddComponent<ImageTracking>();
        controller = CreateObject("NS_BoxAr")->AddComponent<FixtureAr>();
        swap = CreateObject("ChangeMaterials")->AddComponent<ChangeMaterials>();
        // The links are set before the first frame runs, so the component finds them when it
        // starts. The common material is declared further down but is initialised before the
        // constructor's body, so it can be used here.
        swap->controllers = {controller};
        swap->imageTracking = imageTracking;
        swap->toChange = common;
        Frames(1);
    }

    // A box model: two skull bones and, under Root_Craniotomy, every craniotomy's cut with only
    // `shown`'s switched on, its renderer ("Bone", two slots) one level down.
    SceneObject* MakeBox(const std::string& shown = "CR_Pterional") {
        SceneObject* root = CreateObject("Box_Pterional");
        auto* reference = root->AddComponent<BoxArReference>();
        reference->thisType = ArReference::Type::BoxAr;
        reference->Root_SkullBones = CreateObject("Root_SkullBones", root);
        reference->Root_Craniotomy = CreateObject("Root_Craniotomy", root);
        frontal = AddRenderer(reference->Root_SkullBones, "Frontal", {bone});
        parietal = AddRenderer(reference->Root_SkullBones, "Parietal", {bone2});
        // Bifrontal comes first although no test shows it: code that simply took the first cut
        // under the root would pick the wrong flap. A name that matches no cut, such as "none
        // shown", leaves all three switched off.
        for (const char* name : {"CR_Bifrontal", "CR_Pterional", "CR_MiniPterional"}) {
            SceneObject* cut = CreateObject(name, reference->Root_Craniotomy);
            // Only the full flap has two slots with different materials, so a restore that swapped
            // the slots or filled both with one material would be noticed.
            Materials own = name == std::string("CR_Pterional")
                                ? Materials{flapOuter, flapInner}
                                : Materials{Named(std::string(name) + "Bone")};
            Renderer* r = AddRenderer(cut, "Bone", own);
            if (name == std::string("CR_Pterional")) flap = r;
            if (name == std::string("CR_MiniPterional")) mini = r;
            cut->SetActive(name == shown);
        }
        return root;
    }
    // Raises the tracker's event directly; a model has to be announced this way before View can
    // have an effect on it.
    void Show(SceneObject* model) { imageTracking->OnImageObjSpawned.Raise(model); }
    void View(bool on) { controller->OnSetAnimationView.Raise(on); }

    std::shared_ptr<Material> common = Named("Common"), bone = Named("Bone"),
                              bone2 = Named("Bone2"), flapOuter = Named("FlapOuter"),
                              flapInner = Named("FlapInner");
    ImageTracking* imageTracking = nullptr;
    FixtureAr* controller = nullptr;
    ChangeMaterials* swap = nullptr;
    // Null until MakeBox has run; each call points them at the newest model.
    Renderer *frontal = nullptr, *parietal = nullptr, *flap = nullptr, *mini = nullptr;
};

TEST_F(ChangeMaterialsTest, TheAnimationViewSharesOneMaterialAndGivesEachItsOwnBack) {
    Show(MakeBox());
    View(true);
    EXPECT_EQ(frontal->sharedMaterial(), common);
    EXPECT_EQ(parietal->sharedMaterial(), common);
    // Both slots must take the common material and the number of slots must stay at two, or the
    // inner side of the flap would keep its own look.
    EXPECT_EQ(flap->sharedMaterials, (Materials{common, common}));
    View(false);
    EXPECT_EQ(frontal->sharedMaterial(), bone);
    EXPECT_EQ(parietal->sharedMaterial(), bone2);
    EXPECT_EQ(flap->sharedMaterials, (Materials{flapOuter, flapInner}));

    // The tracker about to hide the model in the animation view: everything back, records gone.
    View(true);
    // The view is still on, so the reset has to restore the materials itself and not rely on the
    // view being switched off first.
    imageTracking->OnMaterialReset.Raise();
    EXPECT_EQ(frontal->sharedMaterial(), bone);
    EXPECT_EQ(flap->sharedMaterials, (Materials{flapOuter, flapInner}));
    // The emptied records keep the next model from being given materials that belong to this one.
    EXPECT_TRUE(swap->materialHotspots.empty());
    EXPECT_TRUE(swap->mats.empty());
    EXPECT_TRUE(swap->canChange);
}

TEST_F(ChangeMaterialsTest, AMiniVariantKeepsItsFlapMaterials) {
    // The variant's cut is shown in place of the full one.
    Show(MakeBox("CR_MiniPterional"));
    // A copy taken before the view opens, so the later checks do not compare the renderer with
    // itself.
    Materials own = mini->sharedMaterials;
    View(true);
    EXPECT_EQ(frontal->sharedMaterial(), common);
    EXPECT_EQ(mini->sharedMaterials, own);
    // The full flap is hidden while the variant is shown, and it must stay untouched as well: only
    // the skull bones change.
    EXPECT_EQ(flap->sharedMaterials, (Materials{flapOuter, flapInner}));
    View(false);
    EXPECT_EQ(frontal->sharedMaterial(), bone);
    EXPECT_EQ(mini->sharedMaterials, own);
    imageTracking->OnMaterialReset.Raise();
    EXPECT_EQ(mini->sharedMaterials, own);
    EXPECT_EQ(flap->sharedMaterials, (Materials{flapOuter, flapInner}));
}

TEST_F(ChangeMaterialsTest, ABoxModelWithoutAFlapRendererIsLoggedAndLeftAlone) {
    Show(MakeBox("none shown"));
    EXPECT_TRUE(log.Contains("ChangeMaterials: nessun renderer sotto Root_Craniotomy"));
    View(true);
    // Without an active flap the whole swap is left out, so even the skull bones, which do have
    // renderers, keep their own materials, and the reset has nothing to undo.
    EXPECT_EQ(frontal->sharedMaterial(), bone);
    EXPECT_EQ(parietal->sharedMaterial(), bone2);
    imageTracking->OnMaterialReset.Raise();
    EXPECT_EQ(frontal->sharedMaterial(), bone);
}

TEST_F(ChangeMaterialsTest, EachCraniotomyOfAnAneurysmModelGetsItsOwnMaterialsBack) {
    SceneObject* model = CreateObject("AR Aneurysm_Pterional");
    auto* reference = model->AddComponent<FixtureCraniotomies>();
    reference->thisType = ArReference::Type::Aneurysm;
    // Keeps each craniotomy's renderers together with the flap materials it started with, which
    // the reference later points to.
    struct Made {
        Renderer *bone, *flap;
        Materials starting;
    };
    std::vector<Made> made;
    for (const char* name : {"Pterional", "Supraorbital"}) {
        SceneObject* bones = CreateObject(std::string(name) + "_Bones", model);
        SceneObject* root = CreateObject(std::string(name) + "_Craniotomy", model);
        Materials own{Named(std::string(name) + "Outer"), Named(std::string(name) + "Inner")};
        made.push_back(
            {AddRenderer(bones, "Bone", {Named(name)}), AddRenderer(root, "Flap", own), own});
    }
    // The parts are filled in a second loop because they store the address of each starting list.
    // Taken while made was still growing, those addresses would be left dangling when the vector
    // moved its elements.
    for (std::size_t i = 0; i < made.size(); ++i)
        reference->parts.push_back({i == 0 ? "Pterional" : "Supraorbital", nullptr,
                                    made[i].bone->object().parent(),
                                    made[i].flap->object().parent(), &made[i].starting});
    // Copied before the swap, because the parts carry starting materials for the flaps only.
    Materials bones0 = made[0].bone->sharedMaterials, bones1 = made[1].bone->sharedMaterials;

    Show(model);
    View(true);
    // The view must change both craniotomies of the model at once, each with its bones and its
    // flap.
    for (const Made& m : made) {
        EXPECT_EQ(m.bone->sharedMaterial(), common);
        EXPECT_EQ(m.flap->sharedMaterials, (Materials{common, common}));
    }
    View(false);
    // The second craniotomy is checked here because a restore that handled only the first, or
    // reused its list, would go wrong on this one.
    EXPECT_EQ(made[1].flap->sharedMaterials, made[1].starting);
    EXPECT_EQ(made[1].bone->sharedMaterials, bones1);

    // Opens the view again so that the tracker's reset is tested from the swapped state, as a
    // second way back beside leaving the view.
    View(true);
    imageTracking->OnMaterialReset.Raise();
    EXPECT_EQ(made[0].flap->sharedMaterials, made[0].starting);
    EXPECT_EQ(made[1].flap->sharedMaterials, made[1].starting) << "its own, not the first's";
    EXPECT_EQ(made[0].bone->sharedMaterials, bones0);
}

}  // namespace
