// The aneurysm mental training's step panels.
#include "modules/aneurysm/aneurysm_mental_steps.h"

#include "app/scene_names.h"
#include "catalog/data_service.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/camera_controller.h"
#include "lessons/training_records.h"
#include "modules/aneurysm/aneurysm_reference.h"
#include "modules/aneurysm/aneurysm_texts.h"
#include "ui/small_behaviours.h"

namespace trephine {

namespace {

Session& TheSession() {
    // Returned by reference, so what a step writes here is what the next step reads.
    return DataService::Instance().currentSession;
}

void SetActive(SceneObject* object, bool active) {
    // An object whose own flag already has the wanted value is left alone, and null is ignored.
    if (object && object->activeSelf() != active) object->SetActive(active);
}

void SetActive(Component* widget, bool active) {
    // Switches the widget's whole object, not just the component.
    if (widget) SetActive(&widget->object(), active);
}

template <typename T>
void SetActive(const Ref<T>& target, bool active) {
    // A reference whose target has been destroyed yields null, which the overloads above ignore.
    SetActive(target.get(), active);
}

void DeactivateChildren(SceneObject* object) {
    if (!object) return;
    for (const auto& child : object->children()) child->SetActive(false);
}

void Press(Button* button) {
    // Raises the click event itself, so a choice made by code takes the same path as a click. It
    // has an effect only once the handlers are subscribed.
    if (button) button->onClick.Raise();
}

Image* ImageOf(Button* button) {
    return button ? button->GetComponent<Image>() : nullptr;
}

// The part of an object's name before its first underscore: the aneurysm it shows.
std::string_view CaseOf(const SceneObject& object) {
    // "A_01" gives "A"; a name without an underscore is returned whole, since npos makes substr
    // run to the end.
    std::string_view name = object.name();
    return name.substr(0, name.find('_'));
}

// `feedback` marks `where` (its first child when it has one).
void MarkWith(SceneObject* feedback, SceneObject* where) {
    if (!feedback || !where) return;
    SetActive(feedback, true);
    SceneObject* anchor = where->children().empty() ? where : where->children().front().get();
    feedback->transform().SetParent(&anchor->transform());
    // The local position is cleared after SetParent, which puts the marker exactly on its new
    // anchor.
    feedback->transform().SetLocalPosition({});
}

}  // namespace

// ---- Step 1: the aneurysm hotspots ------------------------------------------------------------

void Aneurysm_Mental_Step01::Start() {
    for (std::size_t i = 0; i < hotspots.size(); ++i) {
        UiHotspot& hotspot = hotspots[i];
        // The handler captures the index rather than the loop reference, and HotspotPressed checks
        // it against the list again.
        if (hotspot.component)
            subs_ += hotspot.component->onClick.Subscribe([this, i] { HotspotPressed(i); });
        if (hotspot.txt) hotspot.txt->SetText(hotspot._name);
    }
    if (hotspots.empty()) {
        Log::Error("Aneurysm_Mental_Step01: no hotspots in the scene data");
        return;
    }
    // Must follow the loop above, because the press reaches HotspotPressed only through the
    // handlers subscribed there.
    Press(hotspots.front().component);
}

void Aneurysm_Mental_Step01::OnEnable() {
    SetActive(back, false);
    ShowAllUnselected();
    // The handlers come at Start, after the first enabling: the first opening therefore picks
    // the first hotspot (in Start), later openings the session's aneurysm.
    const std::string& chosen = TheSession().aneurysmSelected;
    // The match ignores case and stops at the first hit; when none matches, every hotspot stays
    // unselected.
    for (UiHotspot& hotspot : hotspots)
        if (EqualsIgnoreCase(hotspot._name, chosen)) {
            Press(hotspot.component);
            break;
        }
}

void Aneurysm_Mental_Step01::ShowAllUnselected() {
    for (UiHotspot& hotspot : hotspots) {
        if (Image* image = ImageOf(hotspot.component)) image->sprite = notSelected;
        if (hotspot.pulsing) hotspot.pulsing->SetEnabled(false);
        SetActive(hotspot.txt, false);
    }
}

// Clears every hotspot before lighting one, so at most one looks selected. The session is written
// before the two events, so their listeners already find the new case there.
void Aneurysm_Mental_Step01::HotspotPressed(std::size_t index) {
    if (index >= hotspots.size()) return;
    ShowAllUnselected();
    UiHotspot& hotspot = hotspots[index];
    if (Image* image = ImageOf(hotspot.component)) image->sprite = selected;
    SetActive(hotspot.txt, true);
    if (hotspot.pulsing) hotspot.pulsing->SetEnabled(true);
    TheSession().aneurysmSelected = hotspot._name;
    OnTextChanged.Raise(hotspot.description);
    OnStepCompleted.Raise();
}

// ---- Step 2: the clinical case ----------------------------------------------------------------

void Aneurysm_Mental_Step02::Start() {
    SetActive(toggle_Angio, true);
    if (toggle_Angio)
        subs_ += toggle_Angio->onValueChanged.Subscribe([this](bool v) { SetAngiography(v); });
    if (!_aneurysmReference) {
        Log::Error("Aneurysm_Mental_Step02: no aneurysm model in the scene data");
        return;
    }
    auto& cases = _aneurysmReference->possibleAneurysm;
    // With 5 buttons and 3 cases, buttons 0 to 2 are bound, while 3 and 4 keep a null reference
    // and get no handler.
    if (buttonsAneurysm.size() > cases.size())
        Log::Error("Aneurysm_Mental_Step02: " + std::to_string(buttonsAneurysm.size()) +
                   " case buttons for " + std::to_string(cases.size()) +
                   " cases; the extra buttons stay unused");
    const std::string& chosen = TheSession().aneurysmSelected;
    for (std::size_t j = 0; j < buttonsAneurysm.size() && j < cases.size(); ++j) {
        UIAneurysmButton& button = buttonsAneurysm[j];
        // Points into the model's vector, so possibleAneurysm must not grow or shrink once the
        // buttons are bound.
        button.reference = &cases[j];
        button.name = cases[j].name;
        if (button.text) button.text->SetText(button.name);
        // The text starts with the case name on its own line, followed by the first description
        // whose name matches, ignoring case. Without a match only the name line remains.
        button.description = button.name + "\n";
        for (const ButtonDescription& d : descriptions)
            if (EqualsIgnoreCase(d.name, button.name)) {
                button.description += d.description;
                break;
            }
        if (button.component)
            subs_ += button.component->onClick.Subscribe([this, j] { CasePressed(j); });
        if (Image* image = ImageOf(button.component)) {
            Color c = image->color();
            // Lowered before the press below: the selection tint has alpha 1, and dimming
            // afterwards would fade the selected button too.
            c.a = kUnselectedAlpha;
            image->SetColor(c);
        }
        // Pressed only now that this button has its reference, description and handler, all of
        // which CasePressed depends on.
        if (!chosen.empty() && chosen == button.name) PressAndTint(j);
    }
    // An empty session falls back to the first case. A stored name that matches no button leaves
    // every button unpressed.
    if (chosen.empty() && !buttonsAneurysm.empty() && !cases.empty()) PressAndTint(0);
}

// The index must be valid, as it is not checked here. The tint is applied directly after the
// press, so the button is coloured even if no listener reacts to OnButtonPressed.
void Aneurysm_Mental_Step02::PressAndTint(std::size_t index) {
    Button* button = buttonsAneurysm[index].component;
    Press(button);
    if (Image* image = ImageOf(button)) image->SetColor(kAneurysmSelectionTint);
}

void Aneurysm_Mental_Step02::OnEnable() {
    SetActive(back, true);
    SetActive(toggle_Angio, true);
    SetActive(toggleAR, true);
    // Hides every direct child of the model; the press further down then shows the chosen case
    // again through ShowCase.
    if (_aneurysmReference) DeactivateChildren(&_aneurysmReference->object());
    SetActive(cameraController, true);
    SetActive(aneurysmRoot, true);
    const std::string& chosen = TheSession().aneurysmSelected;
    if (chosen.empty()) return;
    for (UIAneurysmButton& button : buttonsAneurysm)
        if (button.reference && button.reference->name == chosen) {
            Press(button.component);
            break;
        }
}

void Aneurysm_Mental_Step02::OnDisable() {
    if (toggle_Angio) toggle_Angio->SetIsOn(false);
    // Set here as well as through the toggle's handler, so the MR background comes back even when
    // no toggle is assigned.
    if (normalCameraComponent) normalCameraComponent->backgroundColor = colorCamRisonanza;
    SetActive(cameraController, false);
    SetActive(aneurysmRoot, false);
}

void Aneurysm_Mental_Step02::CasePressed(std::size_t index) {
    // A button beyond the number of cases has no reference and is ignored.
    if (index >= buttonsAneurysm.size() || !buttonsAneurysm[index].reference) return;
    UIAneurysmButton& button = buttonsAneurysm[index];
    // Must be up to date before the angiography toggle is used, because SetAngiography applies the
    // look to this case.
    currentAneurysmSelected = button.reference;
    ShowCase(button.name);
    OnTextChanged.Raise(button.description);
    // Stored before the selection and completion events, so their listeners can read the new case
    // from the session.
    TheSession().aneurysmSelected = button.name;
    if (button.component)
        OnButtonPressed.Raise(&button.component->object(), kAneurysmSelectionTint);
    OnStepCompleted.Raise();
    SetActive(next, true);
}

// Shows one case and hides the targets of the others, then brings the orbit pivot, the marker and
// the current look to it. Names are compared exactly, unlike the hotspot match of step 1.
void Aneurysm_Mental_Step02::ShowCase(const std::string& caseName) {
    if (!_aneurysmReference) return;
    for (AneurysmStruct& aneurysm : _aneurysmReference->possibleAneurysm) {
        if (aneurysm.name != caseName) {
            SetActive(aneurysm.target, false);
            continue;
        }
        if (!aneurysm.target) return;
        SetActive(aneurysm.target, true);
        SetActive(aneurysmFeedback, true);
        if (normalCamera && aneurysm.pivot)
            if (Transform* orbitPivot = normalCamera->transform().parent())
                orbitPivot->SetPosition(aneurysm.pivot->transform().position());
        if (aneurysmFeedback && aneurysm.pivot) {
            aneurysmFeedback->transform().SetParent(&aneurysm.pivot->transform());
            aneurysmFeedback->transform().SetLocalPosition({});
        }
        // The look follows the toggle's present state, so changing case while angiography is on
        // keeps angiography.
        bool angiography = toggle_Angio && toggle_Angio->isOn();
        if (angiography)
            AneurysmReference::ShowAngiography(&aneurysm);
        else if (aneurysm.renderer)
            aneurysm.renderer->SetSharedMaterial(risonanza);
        if (normalCameraComponent)
            normalCameraComponent->backgroundColor =
                angiography ? colorCamAngiography : colorCamRisonanza;
    }
}

void Aneurysm_Mental_Step02::SetAngiography(bool on) {
    if (!_aneurysmReference) return;
    // Switching on touches only the selected case, while switching off resets every case. If two
    // cases were viewed with the toggle on, both carry their angiography material, and both must
    // return to the MR look.
    if (on)
        AneurysmReference::ShowAngiography(currentAneurysmSelected);
    else
        _aneurysmReference->ShowMrLook(risonanza);
    if (normalCameraComponent)
        normalCameraComponent->backgroundColor = on ? colorCamAngiography : colorCamRisonanza;
}

// ---- Step 3: the craniotomy -------------------------------------------------------------------

void Aneurysm_Mental_Step03::Start() {
    if (_aneurysmReference) {
        auto& craniotomies = _aneurysmReference->possibleCraniotomies;
        if (buttonsCraniotomies.size() > craniotomies.size())
            Log::Error("Aneurysm_Mental_Step03: " + std::to_string(buttonsCraniotomies.size()) +
                       " craniotomy buttons for " + std::to_string(craniotomies.size()) +
                       " craniotomies; the extra buttons stay unused");
        // Bound by position up to the shorter list: 4 buttons for 6 craniotomies leave the last
        // two craniotomies without a button.
        for (std::size_t j = 0; j < buttonsCraniotomies.size() && j < craniotomies.size(); ++j) {
            UICraniotomiesButton& button = buttonsCraniotomies[j];
            // Points into the model's vector, which must keep its size while the buttons are in
            // use.
            button.reference = &craniotomies[j];
            button.name = craniotomies[j].name;
            if (button.text) button.text->SetText(button.name);
            if (button.component)
                subs_ += button.component->onClick.Subscribe([this, j] { CraniotomyPressed(j); });
        }
    } else {
        Log::Error("Aneurysm_Mental_Step03: no aneurysm model in the scene data");
    }
    SetActive(root_aneurysm, true);
    SetActive(toggleGhost, true);
    if (toggleGhost)
        subs_ += toggleGhost->onValueChanged.Subscribe([this](bool v) { SetGhost(v); });
}

void Aneurysm_Mental_Step03::OnEnable() {
    SetActive(toggleGhost, true);
    SetActive(toggleAR, true);
    SetActive(root_aneurysm, true);
    // The set-up ends with a button press, and on the first enabling Start has not yet subscribed
    // the handlers. Waiting a frame lets that press reach CraniotomyPressed.
    StartRoutine(SetUpNextFrame());
}

Routine Aneurysm_Mental_Step03::SetUpNextFrame() {
    co_await Wait::NextFrame();
    SetUp();
}

void Aneurysm_Mental_Step03::SetUp() {
    // Every case is hidden first; only the children of root_aneurysm that match the chosen case
    // are switched on again below.
    if (_aneurysmReference) DeactivateChildren(&_aneurysmReference->object());
    // The case shown is the session's; before any choice, the model's first.
    std::string_view chosen = TheSession().aneurysmSelected;
    if (chosen.empty() && _aneurysmReference && !_aneurysmReference->possibleAneurysm.empty())
        chosen = _aneurysmReference->possibleAneurysm.front().name;
    if (aneurysmSelected) aneurysmSelected->SetText(std::string(chosen));

    bool placed = false;
    if (root_aneurysm)
        for (const auto& child : root_aneurysm->children()) {
            // The child's name up to its underscore is compared ignoring case. If several children
            // match, each is shown, and the marker and camera end up on the last.
            if (!EqualsIgnoreCase(std::string(CaseOf(*child)), std::string(chosen))) continue;
            placed = true;
            child->SetActive(true);
            MarkWith(aneurysmFeedback, child.get());
            SceneObject* anchor =
                child->children().empty() ? child.get() : child->children().front().get();
            if (normalCamera) {
                Transform& cam = normalCamera->transform();
                // The camera's own offset and rotation are cleared along with the controller's
                // NextRot, so the view starts from a neutral pose instead of the one last left.
                cam.SetLocalPosition({});
                cam.SetLocalRotation({});
                if (Transform* orbitPivot = cam.parent()) orbitPivot->SetLocalPosition({});
                if (camera) camera->NextRot = {0, 0};
                if (cam.childCount() > 0) cam.GetChild(0)->SetLocalPosition({0, 0, -kCameraBack});
                // A world position this time: the pivot lands on the same anchor as the marker,
                // and the camera below it follows.
                if (Transform* orbitPivot = cam.parent())
                    orbitPivot->SetPosition(anchor->transform().position());
            }
        }
    // Only a warning: the head and the craniotomy choice are still set up without a case model.
    if (!placed)
        Log::Warning("Aneurysm_Mental_Step03: no model of the case \"" + std::string(chosen) +
                     "\" under root_aneurysm");

    SetActive(craniotomiesRoot, true);
    SetActive(skinHead, true);
    SetActive(rootPossibleCraniotomies, true);
    SetActive(cameraController, true);
    SetActive(ghostHead, false);
    // Opens with the first craniotomy chosen, which also writes it to the session when the catalog
    // knows it.
    if (!buttonsCraniotomies.empty()) Press(buttonsCraniotomies.front().component);
}

void Aneurysm_Mental_Step03::LateUpdate() {
    // Checked every frame after the ordinary updates, so if anything switches the case root off
    // while this step runs, it comes back on in the same frame.
    if (root_aneurysm && !root_aneurysm->activeSelf()) root_aneurysm->SetActive(true);
}

// The ghost head and the skin head exclude each other, and the possible craniotomies are shown
// only with the skin.
void Aneurysm_Mental_Step03::SetGhost(bool v) {
    SetActive(ghostHead, v);
    SetActive(skinHead, !v);
    SetActive(rootPossibleCraniotomies, !v);
}

// Selects a craniotomy on the model and in the session. A name absent from the catalog is logged
// and changes neither session nor text, yet the model still switches and the step still counts as
// completed.
void Aneurysm_Mental_Step03::CraniotomyPressed(std::size_t index) {
    if (index >= buttonsCraniotomies.size() || !buttonsCraniotomies[index].reference) return;
    UICraniotomiesButton& button = buttonsCraniotomies[index];
    currentCraniotomySelected = button.reference;
    DataService& data = DataService::Instance();
    const Craniotomy* record = data.GetACraniotomy(button.name);
    if (record)
        data.SetCraniotomy(button.name);
    else
        Log::Error("Aneurysm_Mental_Step03: no craniotomy \"" + button.name +
                   "\" in the catalog; the session keeps its craniotomy");
    if (_aneurysmReference)
        for (CraniotomyStruct& craniotomy : _aneurysmReference->possibleCraniotomies) {
            // One flag drives both objects, so choosing a craniotomy shows its own parts and hides
            // those of the ones it replaces.
            bool chosen = craniotomy.name == button.name;
            if (chosen && !craniotomy.target) break;
            SetActive(craniotomy.target, chosen);
            SetActive(craniotomy.root_Craniotomy, chosen);
        }
    if (record) OnTextChanged.Raise(record->description);
    if (button.component)
        OnButtonPressed.Raise(&button.component->object(), kAneurysmSelectionTint);
    OnStepCompleted.Raise();
}

void Aneurysm_Mental_Step03::OnDisable() {
    // Switching the toggle off lets SetGhost bring back the skin head, so the ghost look does not
    // outlast the step.
    if (toggleGhost) toggleGhost->SetIsOn(false);
    if (normalCamera) normalCamera->transform().SetLocalRotation({});
    if (camera) camera->NextRot = {0, 0};
}

// ---- Steps 4 and 5: on to their scenes --------------------------------------------------------

void Aneurysm_Mental_Step04::Start() {
    SceneManager::LoadScene(SceneNames::AneurysmStep04);
    Session& session = TheSession();
    OverviewLesson* lesson = session.bookmark.currentLesson;
    // Without a current lesson there is no description to adapt, and only the scene change takes
    // place.
    if (!lesson) return;
    // Rewrites the lesson the session's bookmark points to, not a copy, so whoever reads that
    // lesson later sees the text for the chosen case.
    if (!aneurysm_texts::RebuildDescription(*lesson, session.aneurysmSelected))
        Log::Warning("Aneurysm_Mental_Step04: the lesson \"" + lesson->assetName +
                     "\" has no description for the case \"" + session.aneurysmSelected +
                     "\"; its description is left as it was");
}

void Aneurysm_Mental_Step05::Start() {
    SceneManager::LoadScene(SceneNames::AneurysmStep05);
}

}  // namespace trephine
