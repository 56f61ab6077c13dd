// A small aneurysm model and the aneurysm controller around it, for the aneurysm module tests:
// two craniotomies (Pterional, Mini Pterional) and three cases (ACoA, MCA, PCoA), each case with
// a target, a pivot and a surface in the MR material; the controller's panels, toggles, texts,
// cameras and button templates as named objects.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/data_service.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/training_records.h"
#include "modules/aneurysm/aneurysm_button.h"
#include "modules/aneurysm/ns_aneurysm.h"
#include "tests/support/engine_fixture.h"

namespace trephine::testing {

// Builds in code the scene objects that the aneurysm tests run against, so no scene asset is
// needed. The model hangs its craniotomy and case objects under one movable root and records them
// in an `AneurysmReference`, in the order of the two name lists below, so index 1 of the cases is
// MCA. The screen fills a controller's fields with fresh widgets and stays unrelated to a model
// until `UseModelMaterial` gives both the same MR material. The lesson works through the shared
// `DataService` session, which points at it from its construction to its destruction.
inline const std::vector<std::string> kTestCraniotomies{"Pterional", "Mini Pterional"};
inline const std::vector<std::string> kTestCases{"ACoA", "MCA", "PCoA"};

// A selection button as the scene's templates make it: a tinted image, the button, a label.
inline void BuildTestButton(SceneObject& root) {
    root.AddComponent<RectTransform>();
    root.AddComponent<Image>()->SetColor({0.2f, 0.3f, 0.4f, 1});
    root.AddComponent<Button>();
    root.AddComponent<AneurysmButton>();
    // The label is a child of its own, so the image and the text can be reached and changed
    // separately.
    CreateObject("Text", &root)->AddComponent<Text>();
}

struct TestAneurysmModel {
    SceneObject* object = nullptr;
    AneurysmReference* reference = nullptr;
    // One material instance serves all the cases. Tests recognise the MR look by comparing this
    // pointer, so a second material that is also named "MR" would not match.
    std::shared_ptr<Material> mr = std::make_shared<Material>("MR");

    // `withTargets`: whether each case has its target (a case without one is an edge of its own).
    explicit TestAneurysmModel(const std::string& name = "AR Aneurysm_Pterional") {
        object = CreateObject(name);
        reference = object->AddComponent<AneurysmReference>();
        reference->hybridRotation = CreateObject("HybridRotation", object);
        reference->mentalRotation = CreateObject("MentalRotation", object);
        // The movable root sits under the hybrid rotation, and both the craniotomies and the cases
        // sit under the movable root, so moving or turning the upper objects carries everything
        // below.
        reference->root_toMove = CreateObject("Root_ToMove", reference->hybridRotation);
        reference->root_PossibleCraniotomies =
            CreateObject("PossibleCraniotomies", reference->root_toMove);
        reference->root_PossibleAneurysm = CreateObject("PossibleAneurysm", reference->root_toMove);
        for (const std::string& c : kTestCraniotomies) {
            SceneObject* root =
                CreateObject("Craniotomy " + c, reference->root_PossibleCraniotomies);
            CraniotomyStruct s;
            s.name = c;
            s.root_Animation = CreateObject("Animation_" + c, root);
            s.bones = CreateObject("Bones_" + c, root);
            s.root_Craniotomy = CreateObject("CR_" + c, root);
            s.target = CreateObject("Target_" + c, root);
            s.mask = CreateObject("Mask_" + c, root);
            // The animation and the mask start hidden, while the bones, the craniotomy model and
            // the target are left as created. A test that expects one of those hidden has to see
            // the tested code do it.
            s.root_Animation->SetActive(false);
            s.mask->SetActive(false);
            reference->possibleCraniotomies.push_back(s);
        }
        float x = 0;
        for (const std::string& c : kTestCases) {
            SceneObject* target = CreateObject(c + "_Target", reference->root_PossibleAneurysm);
            AneurysmStruct s;
            s.name = c;
            s.fullName = c + " aneurysm";
            s.target = target;
            s.pivot = CreateObject(c + "_Pivot", target);
            // `x` grows before it is used, so the pivots stand at x = 0.01, 0.02 and 0.03 within
            // their targets. The distinct positions let a test tell which case a camera was
            // centred on.
            s.pivot->transform().SetLocalPosition({x += 0.01f, 0.02f, 0});
            s.renderer = target->AddComponent<MeshRenderer>();
            s.renderer->SetSharedMaterial(mr);
            // Each case gets its own angiography material, so a look taken from the wrong case
            // shows up as a different pointer.
            s.angiography = std::make_shared<Material>("Angio_" + c);
            reference->possibleAneurysm.push_back(s);
        }
    }
    // Returns the element inside the vector, not a copy, so its address can be compared with the
    // one a step holds. Adding cases later may move the elements and leave such addresses stale.
    // The index is not checked.
    AneurysmStruct& Case(std::size_t i) { return reference->possibleAneurysm[i]; }
    CraniotomyStruct& Craniotomy(std::size_t i) { return reference->possibleCraniotomies[i]; }
};

// The controller with every widget it drives, and a canvas holding them.
struct TestAneurysmScreen {
    NS_Aneurysm* controller = nullptr;
    // The controller is handed the addresses of these two members, so the screen must stay alive
    // for as long as buttons are built from them.
    ObjectTemplate buttonTemplate{"Test/CraniotomyButton", BuildTestButton};
    ObjectTemplate caseTemplate{"Test/CaseButton", BuildTestButton};
    SceneObject* orbitPivot = nullptr;

    TestAneurysmScreen() {
        controller = CreateObject("NS_Aneurysm")->AddComponent<NS_Aneurysm>();
        NS_Aneurysm& c = *controller;
        c.buttonTemplate = &buttonTemplate;
        c.aneurysmTemplate = &caseTemplate;
        c.root_UI = CreateObject("root_UI");
        c.root_ButtonsForHybrid = CreateObject("root_ButtonsForHybrid", c.root_UI);
        c.root_ButtonsForMental = CreateObject("root_ButtonsForMental", c.root_UI);
        c.Panel_ARHelp = CreateObject("Panel_ARHelp");
        c.Panel_Mental = CreateObject("Panel_Mental", c.root_UI);
        c.Panel_Hybrid = CreateObject("Panel_Hybrid", c.root_UI);
        c.scrollText = CreateObject("scrollText", c.root_UI)->AddComponent<Text>();
        c.caseTitle = CreateObject("caseTitle", c.root_UI)->AddComponent<Text>();
        c.arCamera = CreateObject("AR Camera");
        // The camera hangs under this pivot, so moving or turning the pivot carries the camera
        // along. No controller field receives the pivot, so it is kept here for the tests.
        orbitPivot = CreateObject("CameraDummy");
        c.normalCamera = CreateObject("Main Camera", orbitPivot);
        c.normalCameraComponent = c.normalCamera->AddComponent<Camera>();
        c.aneurysmFeedback = CreateObject("AneurysmFeedback");
        // A separate instance from the model's material despite the equal name. Call
        // `UseModelMaterial` before comparing a renderer's material with the controller's.
        c.risonanza = std::make_shared<Material>("MR");
        c.Panel_Case = CreateObject("Panel_Case", c.root_UI);
        c.Panel_Select = CreateObject("Panel_Select", c.root_UI);
        // The helper parents each toggle to `root_UI`, so that field has to be set before this
        // point.
        c.Toggle_Craniotomies = Toggle("Toggle_Craniotomies");
        c.Toggle_PanelCase = Toggle("Toggle_PanelCase");
        c.Toggle_Angio = Toggle("Toggle_Angio");
        c.Toggle_Animation = Toggle("Toggle_Animation");
        c.Toggle_Areas = Toggle("Toggle_Areas");
        c.Toggle_Lock = Toggle("Toggle_Lock");
        c.Button_Next = CreateObject("Button_Next", c.root_UI)->AddComponent<Button>();
        // The finish button gets a parent of its own instead of `root_UI`, so the group can be
        // shown or hidden without touching the other widgets.
        SceneObject* finishGroup = CreateObject("FinishGroup", c.root_UI);
        c.Button_Finish = CreateObject("Button_Finish", finishGroup)->AddComponent<Button>();
        c.Text_CaseSelected = CreateObject("Text_CaseSelected", c.root_UI)->AddComponent<Text>();
        c.rect_Text = CreateObject("rect_Text", c.root_UI)->AddComponent<RectTransform>();
    }
    ::trephine::Toggle* Toggle(const std::string& name) {
        // The full type name is needed because this method is itself called `Toggle` and hides the
        // type inside the struct.
        return CreateObject(name, controller->root_UI)->AddComponent<::trephine::Toggle>();
    }
    SceneObject* FinishGroup() const { return controller->Button_Finish->object().parent(); }
    void UseModelMaterial(TestAneurysmModel& model) { controller->risonanza = model.mr; }
};

// A lesson made current, with hint descriptions filed by case name.
struct TestLesson {
    LessonSceneLoader lesson;
    explicit TestLesson(std::vector<TextStructure> descriptions) {
        lesson.assetName = "Aneurysm_Mental_04";
        lesson.ID = 3;
        lesson.chapterDescription = "Authored description";
        lesson.hint.possibleDescriptions = std::move(descriptions);
        // The session holds the address of this object's member, so the lesson has to outlive the
        // code that reads the session's current lesson.
        DataService::Instance().currentSession.bookmark.currentLesson = &lesson;
    }
    // Clears the pointer without checking whose lesson it is, so of two lessons alive together,
    // the first to go also unsets the other.
    ~TestLesson() { DataService::Instance().currentSession.bookmark.currentLesson = nullptr; }
};

}  // namespace trephine::testing
