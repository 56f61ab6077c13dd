// Head effects: name labels on the label anchors (readable on the left side, facing the camera)
// and the per-craniotomy head turn with its visibility swap.
#include <gtest/gtest.h>

#include "engine/animation/animator.h"
#include "engine/render/camera.h"
#include "engine/render/world_label.h"
#include "interaction/next_frame_button.h"
#include "modules/craniotomy/head_rotation_per_craniotomy.h"
#include "modules/craniotomy/simple_labels.h"
#include "tests/modules/craniotomy_step_fixture.h"

using namespace trephine;
using namespace trephine::testing;

namespace {

// Runs the label and head-turn components on small hand-built scenes and checks them by letting
// simulated time pass. Each test first calls its fixture's Build, which creates the objects, adds
// the component and fills in its fields before a frame has run. The test then steps to just before
// or just after a delay, about 0.2 s for labels and 0.5 s for the head turn, and reads the state
// of the scene. The label scene holds two separate groups of anchors, those under the head's label
// root and one in an animated model, and the component treats them differently.
class Labels : public EngineTest {
  protected:
    void Build(bool left, const std::string& rootName = "Labels") {
        DataService::Instance();
        SetSide(left);
        // The component keeps a pointer to this template, so it has to be a reference to the
        // registry's own entry. A local copy would be gone once Build returns.
        const ObjectTemplate& tmpl =
            Registry::Get().RegisterTemplate("Tests/Label", [](SceneObject& root) {
                CreateObject("Text", &root)->AddComponent<Text>();
                CreateObject("Sprite", &root)->AddComponent<Image>();
            });
        SceneObject* head = CreateObject("Head");
        // The negative x scale mirrors everything below the head, which is the condition the
        // left-side labels have to undo.
        head->transform().SetLocalScale(left ? Vector3{-1, 1, 1} : Vector3{1, 1, 1});
        root = CreateObject("Labels", head);
        // The offset sits on the anchor, so a label that has local position zero is shown to
        // follow its anchor and not the head's origin.
        CreateObject("Label_SylvianFissureLeft", root)->transform().SetLocalPosition({0.1f, 0, 0});
        CreateObject("Label_TemporalLobe", root);
        cameraObject = CreateObject("Main Camera");
        cameraObject->tag = "MainCamera";
        cameraObject->AddComponent<Camera>();
        cameraObject->transform().SetEulerAngles({10, 30, 0});
        model = CreateObject("AnimationModel");
        animator = CreateObject("Rig", model)->AddComponent<Animator>();
        anchor = CreateObject("LabelAnchorInModel", model);
        // This anchor lies under the model and not under the label root, so loops over the root's
        // children don't meet it.
        model->AddComponent<AnimationReferences>()->labels = {anchor};

        labels = CreateObject("SimpleLabels")->AddComponent<SimpleLabels>();
        // The default matches the object created under the head above; a different name makes the
        // lookup fail on purpose.
        labels->LabelsRootName = rootName;
        labels->LabelTemplate = &tmpl;
        labels->LabelColor = Color{1, 0.8f, 0, 1};
        labels->LabelsScale = 0.5f;
    }

    SceneObject *root{}, *cameraObject{}, *model{}, *anchor{};
    Animator* animator{};
    SimpleLabels* labels{};
};

TEST_F(Labels, EachAnchorGetsAFormattedLabelAfterAFifthOfASecond) {
    Build(false);
    // The checks at 0.1 s and 0.25 s bracket the 0.2 s delay, with room for frame rounding on both
    // sides.
    Seconds(0.1);
    EXPECT_FALSE(labels->isLabelsInit);
    Seconds(0.15);
    ASSERT_TRUE(labels->isLabelsInit);
    // The path repeats the name because a built label takes its anchor's name and becomes the
    // anchor's child.
    SceneObject* label = root->FindChild("Label_SylvianFissureLeft/Label_SylvianFissureLeft");
    ASSERT_NE(label, nullptr);
    auto* text = label->GetComponentInChildren<Text>();
    EXPECT_EQ(text->text(),
              DataService::FormatString("Label_SylvianFissureLeft", true, false, true));
    EXPECT_EQ(text->color(), labels->LabelColor);
    EXPECT_EQ(label->GetComponentInChildren<Image>()->color(), labels->LabelColor);
    EXPECT_EQ(label->transform().localScale(), (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(label->transform().localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(root->children().size(), 2u);  // the labels went under the anchors, not beside them
}

// A 3D text label (WorldLabel) gets the same text and colour; a name already written for reading
// (a catalog region, with blanks) keeps its abbreviations and single blanks.
TEST_F(Labels, WorldLabelsTakeTheTextAndReadableNamesStayAsWritten) {
    Registry::Get().RegisterTemplate("Tests/WorldLabel",
                                     [](SceneObject& root) { root.AddComponent<WorldLabel>(); });
    Build(false);
    // Replaces the template given by Build. This works because no frame has run yet, so no label
    // has been made from the first one.
    labels->LabelTemplate = Registry::Get().FindTemplate("Tests/WorldLabel");
    // Added before the delay ends, so it is already among the root's children when the labels are
    // built.
    CreateObject("ACoA Complex", root);
    Seconds(0.3);
    struct Case {
        const char* anchor;
        std::string text;
    };
    for (const Case& c :
         {Case{"ACoA Complex", "ACoA Complex"},
          Case{"Label_SylvianFissureLeft",
               DataService::FormatString("Label_SylvianFissureLeft", true, false, true)}}) {
        // This local hides the fixture's anchor member, which belongs to the model and plays no
        // part here.
        SceneObject* anchor = root->FindChild(c.anchor);
        ASSERT_NE(anchor, nullptr) << c.anchor;
        auto* label = anchor->GetComponentInChildren<WorldLabel>();
        ASSERT_NE(label, nullptr) << c.anchor;
        EXPECT_EQ(label->text, c.text);
        EXPECT_EQ(label->color, labels->LabelColor);
    }
}

TEST_F(Labels, OnTheLeftTheLabelsUndoTheMirroredHead) {
    Build(true);
    Seconds(0.3);
    SceneObject* label = root->FindChild("Label_TemporalLobe/Label_TemporalLobe");
    ASSERT_NE(label, nullptr);
    // The head's x scale of -1 times the label's -0.5 gives +0.5 in the world, so the text reads
    // the right way round.
    EXPECT_EQ(label->transform().localScale(), (Vector3{-0.5f, 0.5f, 0.5f}));
    // Under the mirrored head the world scale reads upright again: the text is not mirrored.
    EXPECT_GT(label->transform().lossyScale().x, 0);
}

TEST_F(Labels, AnchorsFaceTheCameraEveryFrame) {
    Build(false);
    Seconds(0.3);
    // The camera turns after the labels exist, so an orientation set once at build time would fail
    // the check.
    cameraObject->transform().SetEulerAngles({0, 200, 0});
    Frames(1);
    for (const auto& a : root->children())
        EXPECT_LT(
            Quaternion::Angle(a->transform().rotation(), cameraObject->transform().rotation()),
            0.01f);
}

TEST_F(Labels, ModelLabelsFlashWhileTheirAnimatorPauses) {
    Build(false);
    // At 0.22 s the flash has just begun: the anchor is at full scale and the animator is held. By
    // 0.37 s the anchor is back to zero scale and the animator runs again.
    Seconds(0.22);
    EXPECT_FALSE(animator->enabled());
    EXPECT_EQ(anchor->transform().localScale(), (Vector3{1, 1, 1}));
    Seconds(0.15);
    EXPECT_TRUE(animator->enabled());
    EXPECT_EQ(anchor->transform().localScale(), (Vector3{0, 0, 0}));
}

TEST_F(Labels, AMissingLabelRootBuildsNothingAndLogsIt) {
    Build(false, "NoSuchLabels");
    Seconds(0.5);
    EXPECT_FALSE(labels->isLabelsInit);
    // The anchor itself exists, so the zero shows that the failed lookup stopped the build before
    // a label was attached.
    EXPECT_EQ(root->FindChild("Label_TemporalLobe")->children().size(), 0u);
    EXPECT_TRUE(log.Contains("NoSuchLabels"));
}

// Scene for the head turn: one object to rotate and four whose visibility shows which list they
// were in. B is in neither list and must keep its state.
class HeadTurn : public EngineTest {
  protected:
    void Build(const std::string& chosen) {
        UseCraniotomy(chosen);
        toRotate = CreateObject("HeadRoot");
        a = CreateObject("A");
        b = CreateObject("B");
        both = CreateObject("Both");
        hidden = CreateObject("Hidden");
        // Starts switched off, since otherwise the enabling half of the swap would leave no trace.
        hidden->SetActive(false);
        turn = CreateObject("Turn")->AddComponent<HeadRotationForSpecificCraniotomy>();
        turn->toCheck = "Retrosigmoid";
        turn->toRotate = toRotate;
        turn->newRotation = Quaternion::Euler(0, 0, 90);
        // Both lists share one object and end in a null entry. The shared object ends up on only
        // if disabling comes before enabling, and the nulls have to be stepped over.
        turn->toDisable = {a, both, nullptr};
        turn->toEnable = {hidden, both, nullptr};
    }
    SceneObject *toRotate{}, *a{}, *b{}, *both{}, *hidden{};
    HeadRotationForSpecificCraniotomy* turn{};
};

TEST_F(HeadTurn, TheNamedCraniotomyTurnsTheObjectAndSwapsTheListsAfterHalfASecond) {
    Build("Retrosigmoid");
    // 0.4 s and then 0.6 s bracket the half-second delay, so an immediate swap fails as surely as
    // a missing one.
    Seconds(0.4);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
    Seconds(0.2);
    EXPECT_LT(Quaternion::Angle(toRotate->transform().localRotation(), Quaternion::Euler(0, 0, 90)),
              0.01f);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_TRUE(both->activeSelf());  // listed in both: stays on
    EXPECT_TRUE(hidden->activeSelf());
}

TEST_F(HeadTurn, AnotherCraniotomyChangesNothing) {
    Build("Pterional");
    // Twice the delay, so a late turn would have shown by now.
    Seconds(1);
    EXPECT_LT(Quaternion::Angle(toRotate->transform().localRotation(), Quaternion::identity()),
              0.01f);
    EXPECT_TRUE(a->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
}

}  // namespace
