// The aneurysm AR training's controller: taking the marker's model over, the craniotomy and case
// buttons, the hybrid and mental views and the toggles that switch what the model shows.
#include "modules/aneurysm/ns_aneurysm.h"

#include <algorithm>
#include <string>

#include "ar/image_tracking.h"
#include "ar/ns_box_ar.h"
#include "ar/swap_image_tracking_handler.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/training_records.h"
#include "modules/aneurysm/aneurysm_texts.h"
#include "modules/craniotomy/step01_head_view.h"

namespace trephine {

namespace {

// A missing object is skipped, so callers can pass optional scene fields as they are; an object
// already in the wanted state is not touched.
void SetActive(SceneObject* object, bool active) {
    if (object && object->activeSelf() != active) object->SetActive(active);
}

// For callers that do the handler's work themselves. The view handlers untick each other's toggles
// this way, so they don't call one another in turn.
void SetSilently(Toggle* toggle, bool value) {
    if (toggle) toggle->SetIsOnWithoutNotify(value);
}

// For callers that rely on the toggle's handler, connected in ConnectAfterDelay, to carry out the
// change.
void SetNotifying(Toggle* toggle, bool value) {
    if (toggle) toggle->SetIsOn(value);
}

// A missing toggle counts as off.
bool IsOn(const Toggle* toggle) {
    return toggle && toggle->isOn();
}

Text* LabelOf(SceneObject* button) {
    return button ? button->GetComponentInChildren<Text>(true) : nullptr;
}

}  // namespace

// ---- Lifecycle --------------------------------------------------------------------------------

void NS_Aneurysm::Start() {
    // Read before the toggles are connected, so it is the panel's resting place; TogglePanelCase
    // measures both of its end positions from it.
    if (Panel_Case) startingPos_case = Panel_Case->transform().localPosition().x;
    StartRoutine(ConnectAfterDelay());
}

void NS_Aneurysm::OnDisable() {
    // Ends only the taking over of new models. The handlers kept in subscriptions_ stay connected.
    spawned_.Reset();
}

Routine NS_Aneurysm::ConnectAfterDelay() {
    co_await Wait::Seconds(kStartDelay);
    // Each source is checked on its own, so a scene lacking one still gets the handlers of the
    // others.
    if (imageTracking) {
        // Held apart from subscriptions_ so that OnDisable can drop this one alone.
        spawned_ = imageTracking->OnImageObjSpawned.Subscribe(
            [this](SceneObject* model) { SetupAneurysm(model); });
        subscriptions_ += imageTracking->OnMarkerFindAgainAfterMental.Subscribe([this] {
            // Without a model there is nothing for the UI to act on, so the help panel stays as it
            // is.
            if (!currentReference) return;
            SetActive(Panel_ARHelp, false);
            SetActive(root_UI, true);
        });
    }
    if (boxArController)
        subscriptions_ += boxArController->OnArBoxFound.Subscribe([this] {
            SetActive(root_UI, false);
            // With no reference, the view and choice handlers return early or skip their work on
            // the model.
            currentReference = nullptr;
        });
    if (swapHandler) {
        subscriptions_ += swapHandler->OnBoxSelected.Subscribe([this] { ResetToMental(); });
        // The list is filled again when SetupAneurysm takes over the next model.
        subscriptions_ += swapHandler->OnImageSwap.Subscribe([this] { DestroyButtons(); });
    }
    if (Button_Next)
        subscriptions_ += Button_Next->onClick.Subscribe([this] { SetHybridVisualization(); });
    auto connect = [this](Toggle* toggle, auto handler) {
        if (toggle) subscriptions_ += toggle->onValueChanged.Subscribe(handler);
    };
    connect(Toggle_PanelCase, [this](bool v) { TogglePanelCase(v); });
    connect(Toggle_Lock, [this](bool v) { OnLockPressed.Raise(v); });
    connect(Toggle_Angio, [this](bool v) { SetAngiography(v); });
    connect(Toggle_Animation, [this](bool v) { SetAnimationView(v); });
    connect(Toggle_Craniotomies, [this](bool v) { SetCraniotomiesView(v); });
    connect(Toggle_Areas, [this](bool v) { SetMaskView(v); });
}

// ---- Taking a model over ----------------------------------------------------------------------

void NS_Aneurysm::SetupAneurysm(SceneObject* newObject) {
    // Every refusal comes before the first change of state, so a refused object leaves the current
    // model, its buttons and the choices as they were.
    if (!newObject) return;
    auto* arReference = newObject->GetComponent<ArReference>();
    if (!arReference || arReference->thisType != ArReference::Type::Aneurysm) return;
    // The same object reported again must not rebuild the buttons and throw the user's choices
    // back to the first entries. ResetToMental clears lastObjectSpawned, which lets the same model
    // through once more.
    if (newObject == lastObjectSpawned) return;
    // thisType is a plain field that any ArReference can carry, so the class itself is checked
    // before its lists are used.
    auto* reference = dynamic_cast<AneurysmReference*>(arReference);
    if (!reference) {
        Log::Error("NS_Aneurysm: \"" + newObject->name() +
                   "\" is an aneurysm model without an AneurysmReference; ignored");
        return;
    }
    // Setup takes the first craniotomy and the first case: a model offering none of either has
    // nothing to show, so it is refused rather than half taken over.
    if (reference->possibleCraniotomies.empty() || reference->possibleAneurysm.empty()) {
        Log::Error("NS_Aneurysm: \"" + newObject->name() + "\" offers " +
                   std::to_string(reference->possibleCraniotomies.size()) + " craniotomies and " +
                   std::to_string(reference->possibleAneurysm.size()) +
                   " cases; it needs at least one of each and is ignored");
        return;
    }

    newObject->SetActive(true);
    OnArBoxFound.Raise();
    // Set silently because currentReference is not assigned yet: the handler would work on the
    // previous model.
    SetSilently(Toggle_Craniotomies, true);
    lastObjectSpawned = newObject;
    currentReference = reference;
    // Both choices point into the reference's vectors, so those must not grow or shrink while the
    // model is in use.
    currentCraniotomy = &reference->possibleCraniotomies.front();
    currentAneurysmSelected = &reference->possibleAneurysm.front();

    SetActive(root_UI, true);
    SetActive(Panel_Select, true);
    SetActive(Panel_ARHelp, false);
    OnCraniotomySelected.Raise(newObject, currentCraniotomy->root_Animation);

    CreateButtons();
    // Both views run once and the hybrid one comes last, so it is the one left showing. The mental
    // pass puts the model at the world origin; the hybrid pass then moves root_toMove under the
    // hybrid parent. It also hides root_UI again, which OnMarkerFindAgainAfterMental brings back.
    SetMentalVisualization();
    SetHybridVisualization();
}

void NS_Aneurysm::CreateButtons() {
    DestroyButtons();  // a model taken over again after a reset gets one set, not two
    if (!currentReference) return;
    // Returns null without a template or when the copy holds no Button; callers then skip that
    // entry, so the button lists never hold a null.
    auto make = [](const ObjectTemplate* tmpl, SceneObject* parent, const std::string& objectName,
                   const std::string& label) -> Button* {
        if (!tmpl) return nullptr;
        SceneObject* copy = Instantiate(*tmpl, parent, false);
        copy->SetName(objectName);
        if (Text* text = LabelOf(copy)) text->SetText(label);
        auto* button = copy->GetComponent<Button>();
        if (!button) button = copy->GetComponentInChildren<Button>(true);
        // Without a Button the copy could be neither pressed nor listed for DestroyButtons, so it
        // is removed at once.
        if (!button) Destroy(copy);
        return button;
    };
    if (!buttonTemplate || !aneurysmTemplate)
        Log::Error("NS_Aneurysm: a button template is missing; its list stays empty");
    for (const CraniotomyStruct& craniotomy : currentReference->possibleCraniotomies) {
        Button* button = make(buttonTemplate, root_ButtonsForHybrid, "Button " + craniotomy.name,
                              craniotomy.name);
        if (!button) continue;
        // The name is captured by value, so the handler owns its text and doesn't refer to the
        // loop's entry.
        buttonSubscriptions_ += button->onClick.Subscribe(
            [this, button, name = craniotomy.name] { CraniotomyPressed(button, name); });
        aneurysmButtons.push_back(button);
    }
    for (const AneurysmStruct& aneurysm : currentReference->possibleAneurysm) {
        Button* button =
            make(aneurysmTemplate, root_ButtonsForMental, "Button" + aneurysm.name, aneurysm.name);
        if (!button) continue;
        buttonSubscriptions_ += button->onClick.Subscribe(
            [this, button, name = aneurysm.name] { CasePressed(button, name); });
        caseToggle.push_back(button);
    }
}

void NS_Aneurysm::DestroyButtons() {
    // Handlers go first because each one holds a raw pointer to its button.
    buttonSubscriptions_.Clear();
    for (auto* list : {&aneurysmButtons, &caseToggle}) {
        for (Button* button : *list) Destroy(&button->object());
        list->clear();
    }
}

void NS_Aneurysm::CraniotomyPressed(Button* button, const std::string& name) {
    // The choice is applied before the two events are raised, so their listeners find the new
    // craniotomy already in place.
    SetCraniotomy(name);
    if (currentReference)
        if (CraniotomyStruct* chosen = currentReference->FindCraniotomy(name))
            currentCraniotomy = chosen;
    SetSilently(Toggle_Animation, false);
    OnButtonClicked.Raise(&button->object());
    OnButtonPressed.Raise(&button->object(), craniotomiesButtonColor);
}

void NS_Aneurysm::CasePressed(Button* button, const std::string& name) {
    // As with the craniotomies, the choice is applied first and announced afterwards.
    SetCase(name);
    if (currentReference)
        if (AneurysmStruct* chosen = currentReference->FindCase(name))
            currentAneurysmSelected = chosen;
    SetSilently(Toggle_Animation, false);
    OnButtonClicked.Raise(&button->object());
    OnButtonPressed.Raise(&button->object(), aneurysmButtonColor);
}

// ---- Choices ----------------------------------------------------------------------------------

void NS_Aneurysm::SetCraniotomy(std::string_view newCraniotomy) {
    if (!currentReference) return;
    // The loop goes on after a match because the remaining targets still have to be hidden. An
    // unknown name therefore hides every target and changes nothing else.
    for (CraniotomyStruct& craniotomy : currentReference->possibleCraniotomies) {
        if (craniotomy.name != newCraniotomy) {
            SetActive(craniotomy.target, false);
            continue;
        }
        SetActive(craniotomy.target, true);
        // The animation view opens the chosen craniotomy's animation, whoever chose it.
        currentCraniotomy = &craniotomy;
        DataService& data = DataService::Instance();
        data.SetCraniotomy(craniotomy.name);
        // Must be set before SetCraniotomiesView below, which outside step two lights the mask of
        // this name.
        currentCraniotomySelected = craniotomy.name;
        // A craniotomy unknown to the catalog keeps the previous text on screen; the choice itself
        // still goes through.
        if (const Craniotomy* record = data.GetACraniotomy(craniotomy.name)) {
            aneurysm_texts::SetText(scrollText, "\n", record->description, textBuffer_);
            head_view::ScrollToTop(scrollText);
        } else {
            Log::Error("NS_Aneurysm: no craniotomy \"" + craniotomy.name +
                       "\" in the catalog; its description is not shown");
        }
        currentReference->animationName = craniotomy.name;
        // Spaces are dropped for the animation name: "Mini Pterional" would become
        // "MiniPterional".
        std::erase(currentReference->animationName, ' ');
        SetCraniotomiesView(true);
        // The view was applied directly in the line above, so the toggle only has to show it;
        // notifying would apply it a second time.
        SetSilently(Toggle_Craniotomies, true);
        OnCraniotomySelected.Raise(ModelObject(), craniotomy.root_Animation);
        OnStepCompleted.Raise();
    }
}

void NS_Aneurysm::SetCase(std::string_view newCase) {
    if (!currentReference) return;
    auto& cases = currentReference->possibleAneurysm;
    // Counted by index because the title shows the position from 1: the entry at index 0 becomes
    // "Case 1 - ..." with its name.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        AneurysmStruct& aneurysm = cases[i];
        if (aneurysm.name != newCase) {
            SetActive(aneurysm.target, false);
            continue;
        }
        if (!aneurysm.target) return;
        SetActive(aneurysmFeedback, true);
        if (rect_Text) rect_Text->SetAnchoredPosition({30, 0});
        SetActive(Panel_Select, false);
        SetActive(aneurysm.target, true);
        currentAneurysmSelected = &aneurysm;

        if (const TextStructure* entry = aneurysm_texts::HintEntryFor(aneurysm.name))
            for (const std::string& text : entry->descriptions)
                aneurysm_texts::SetText(scrollText, "\n", text, textBuffer_);
        else if (aneurysm_texts::LessonHasDescriptions())
            Log::Info("NS_Aneurysm: the lesson has no description of the case \"" + aneurysm.name +
                      "\"; the case text is left as it was");
        head_view::ScrollToTop(scrollText);
        if (caseTitle) aneurysm_texts::SetCaseTitle(caseTitle, i + 1, aneurysm.name, textBuffer_);
        aneurysm_texts::SetText(Text_CaseSelected, "", aneurysm.name, textBuffer_);

        if (normalCamera) {
            // The camera's own offset and turn are cleared before its parent moves to the case's
            // pivot, so nothing left from the previous case carries over.
            normalCamera->transform().SetLocalPosition({});
            normalCamera->transform().SetLocalRotation({});
            if (Transform* orbitPivot = normalCamera->transform().parent();
                orbitPivot && aneurysm.pivot)
                orbitPivot->SetPosition(aneurysm.pivot->transform().position());
        }
        if (aneurysmFeedback && aneurysm.pivot) {
            // As a child of the pivot the marker follows it wherever the model goes; the zero
            // local position puts it exactly on the point.
            aneurysmFeedback->transform().SetParent(&aneurysm.pivot->transform());
            aneurysmFeedback->transform().SetLocalPosition({});
        }
        // SetHybridVisualization reads this name back to fill Text_CaseSelected.
        DataService::Instance().currentSession.aneurysmSelected = aneurysm.name;
        OnStepCompleted.Raise();
    }
    // A newly chosen case has to take on the look the toggle already shows. Back relies on this
    // too, since its SetCase call settles the final background.
    if (IsOn(Toggle_Angio)) {
        AneurysmReference::ShowAngiography(currentAneurysmSelected);
        SetBackground(colorCamAngiography);
    } else {
        SetBackground(colorCamRisonanza);
    }
}

void NS_Aneurysm::SetAngiography(bool newValue) {
    if (!currentReference) return;
    // Turning the look off covers every case, since cases chosen earlier may still wear the
    // angiography material; turning it on touches only the chosen one.
    if (!newValue) {
        ShowMrLookOnEveryCase();
        SetBackground(colorCamRisonanza);
        return;
    }
    AneurysmReference::ShowAngiography(currentAneurysmSelected);
    SetBackground(colorCamAngiography);
}

// ---- The three view toggles -------------------------------------------------------------------

void NS_Aneurysm::SetAnimationView(bool newValue) {
    if (!currentReference || !currentCraniotomy || !currentCraniotomy->target) return;
    // The animation is shown together with the craniotomies' parent, so that is switched on as
    // well. The toggle must change silently: Toggle_Animation is already on when its handler runs,
    // and SetCraniotomiesView would see that and close the animation being opened.
    if (Toggle_Craniotomies && !Toggle_Craniotomies->isOn()) {
        SetActive(currentReference->root_PossibleCraniotomies, true);
        SetSilently(Toggle_Craniotomies, true);
    }
    // The highlighted areas and the animation exclude each other, so the masks and their toggle go
    // off whether the animation opens or closes.
    currentReference->SetMasks(false);
    SetSilently(Toggle_Areas, false);
    OnSetAnimationView.Raise(newValue);
    SetActive(currentCraniotomy->root_Animation, newValue);
    // The finish group appears with the animation and goes with it.
    SetFinishGroup(newValue);
}

void NS_Aneurysm::SetMaskView(bool newValue) {
    if (!currentReference || !currentCraniotomy || !currentCraniotomy->target) return;
    // Closing the animation also hides the craniotomies that SetAnimationView brought in with it,
    // and both toggles follow silently.
    if (IsOn(Toggle_Animation)) {
        OnSetAnimationView.Raise(false);
        SetActive(currentCraniotomy->root_Animation, false);
        SetActive(currentReference->root_PossibleCraniotomies, false);
        SetSilently(Toggle_Animation, false);
        SetSilently(Toggle_Craniotomies, false);
    }
    // Reached with the toggle still on only when no animation was open, as the block above has
    // already unticked it otherwise.
    if (IsOn(Toggle_Craniotomies)) {
        SetActive(currentReference->root_PossibleCraniotomies, false);
        SetSilently(Toggle_Craniotomies, false);
    }
    // All masks go off first because the named overload leaves the others alone: after a change
    // from one craniotomy to another, both areas would stay lit.
    currentReference->SetMasks(false);
    if (newValue) currentReference->SetMasks(true, currentCraniotomySelected);
    SetFinishGroup(false);
}

void NS_Aneurysm::SetCraniotomiesView(bool newValue) {
    if (!currentReference) return;
    // An open animation is closed first, and its listeners are told, since this view replaces it.
    if (IsOn(Toggle_Animation)) {
        OnSetAnimationView.Raise(false);
        if (currentCraniotomy) SetActive(currentCraniotomy->root_Animation, false);
        SetSilently(Toggle_Animation, false);
    }
    SetSilently(Toggle_Areas, false);
    currentReference->SetMasks(false);
    // In step two the toggle shows or hides the parent of all craniotomies; otherwise it lights
    // just the mask of the selected one. The masks were cleared above, so no earlier area stays
    // lit beside it.
    if (isStepTwo)
        SetActive(currentReference->root_PossibleCraniotomies, newValue);
    else
        currentReference->SetMasks(newValue, currentCraniotomySelected);
    SetFinishGroup(!newValue);
}

void NS_Aneurysm::TogglePanelCase(bool newValue) {
    if (!Panel_Case) return;
    Transform& panel = Panel_Case->transform();
    // Measured from the resting place, not from where the panel is now, so repeated or interrupted
    // slides don't add up: from a start of -600 it goes to 600 and back to -600.
    float x = startingPos_case + (newValue ? kPanelCaseShift : 0);
    Tween::MoveLocal(panel, {x, panel.localPosition().y, 0}, kPanelCaseSeconds);
}

// ---- The two views ----------------------------------------------------------------------------

void NS_Aneurysm::SetMentalVisualization() {
    if (currentReference) currentReference->SetMasks(false);
    if (imageTracking) {
        // The pause flag is what stops the tracker: it ignores every report while set. Its
        // component stays enabled, since enabling it again subscribes it to the tracker afresh,
        // which allocates on every switch.
        imageTracking->isSessionPaused = true;
    }
    // The AR session and camera go off before the 3D camera comes on, so the two cameras are not
    // both active.
    if (arSession) arSession->SetEnabled(false);

    SetActive(arCamera, false);
    SetActive(Panel_Hybrid, false);
    SetActive(normalCamera, true);
    SetActive(Panel_Mental, true);

    if (currentReference && currentReference->root_toMove && currentReference->mentalRotation) {
        Transform& moved = currentReference->root_toMove->transform();
        moved.SetParent(&currentReference->mentalRotation->transform());
        // The reset has to come before the drop, which it would otherwise wipe out. The drop is in
        // world space: a parent at height 1 puts the part at 0.93.
        TransformReset(currentReference->root_toMove);
        moved.SetPosition(moved.position() - Vector3{0, kMentalDrop, 0});
    }
    // Clears the pose the marker gave the model, so the 3D view shows it at the origin whatever
    // way the marker was facing.
    if (currentReference) currentReference->transform().SetPositionAndRotation({}, {});
    OnHybridToggled.Raise();
}

void NS_Aneurysm::SetHybridVisualization() {
    OnHybridToggled.Raise();
    SetActive(Panel_ARHelp, true);
    if (imageTracking) {
        // While the flag is set the tracker ignores its reports, so it has to be cleared for the
        // model to follow the marker again.
        imageTracking->isSessionPaused = false;
        imageTracking->SetEnabled(true);
    }
    if (arSession) arSession->SetEnabled(true);
    SetActive(arCamera, true);

    if (currentAneurysmSelected && currentAneurysmSelected->renderer)
        currentAneurysmSelected->renderer->SetSharedMaterial(risonanza);
    SetBackground(colorCamAngiography);
    if (currentReference) currentReference->SetMasks(false);

    if (currentReference && currentReference->root_toMove && currentReference->hybridRotation) {
        currentReference->root_toMove->transform().SetParent(
            &currentReference->hybridRotation->transform());
        // Also removes the drop that the mental view added, so the part sits exactly on its hybrid
        // parent.
        TransformReset(currentReference->root_toMove);
    }

    // Notifying, so that SetAngiography runs and the toggle and the materials agree.
    SetNotifying(Toggle_Angio, false);
    SetActive(Panel_Hybrid, true);
    SetActive(Panel_Mental, false);
    SetActive(normalCamera, false);
    // Its handler, SetCraniotomiesView, closes an open animation and shows the craniotomies or the
    // selected mask. It has to follow the SetMasks(false) above, which would put that mask out
    // again.
    SetNotifying(Toggle_Craniotomies, true);
    // Called directly as well, so the MR look doesn't depend on a toggle being present or on its
    // handler running.
    ShowMrLookOnEveryCase();

    // A reference into the session, so the fallback to the first case is stored there and not just
    // displayed.
    std::string& selected = DataService::Instance().currentSession.aneurysmSelected;
    if (selected.empty() && currentReference && !currentReference->possibleAneurysm.empty())
        selected = currentReference->possibleAneurysm.front().name;
    aneurysm_texts::SetText(Text_CaseSelected, "", selected, textBuffer_);
    // Hidden until the marker is found again; the handler of OnMarkerFindAgainAfterMental shows it
    // and takes the help panel away.
    SetActive(root_UI, false);
}

void NS_Aneurysm::ResetToMental() {
    if (currentReference) currentReference->SetMasks(false);
    SetActive(Panel_Hybrid, false);
    SetActive(arCamera, true);
    // The handler hides the craniotomies or the mask, depending on isStepTwo.
    SetNotifying(Toggle_Craniotomies, false);
    // Lets SetupAneurysm accept the same model when the tracking reports it again.
    // currentReference stays set, so the handlers still have a model to work on.
    lastObjectSpawned = nullptr;
    SetBackground(colorCamRisonanza);
    if (currentAneurysmSelected && currentAneurysmSelected->renderer)
        currentAneurysmSelected->renderer->SetSharedMaterial(risonanza);
    SetActive(aneurysmFeedback, false);
    SetActive(Panel_Mental, true);
}

void NS_Aneurysm::Back() {
    SetMentalVisualization();
    // This toggle has to go off before Toggle_Craniotomies: SetAnimationView switches the
    // craniotomies back on when it finds them off, and would undo the line further down if it ran
    // after it.
    SetNotifying(Toggle_Animation, false);
    SetActive(normalCamera, true);
    SetNotifying(Toggle_Craniotomies, false);
    SetBackground(colorCamRisonanza);
    SetActive(Panel_ARHelp, false);
    if (currentReference) currentReference->SetMasks(false);
    // Last, because SetCase restores the case's text and camera pivot and picks the background
    // that matches Toggle_Angio, replacing the one set above.
    if (currentAneurysmSelected) SetCase(currentAneurysmSelected->name);
}

void NS_Aneurysm::TransformReset(SceneObject* toReset) {
    if (!toReset) return;
    Transform& t = toReset->transform();
    // Only local values change, so the object ends up exactly on its current parent; call this
    // after SetParent, not before.
    t.SetLocalPosition({});
    t.SetLocalRotation({});
    t.SetLocalScale({1, 1, 1});
}

// ---- Helpers ----------------------------------------------------------------------------------

void NS_Aneurysm::SetFinishGroup(bool active) {
    // The button's parent is switched so that everything grouped with the button goes with it.
    if (Button_Finish) SetActive(Button_Finish->object().parent(), active);
}

void NS_Aneurysm::ShowMrLookOnEveryCase() {
    if (currentReference) currentReference->ShowMrLook(risonanza);
}

void NS_Aneurysm::SetBackground(Color color) {
    if (normalCameraComponent) normalCameraComponent->backgroundColor = color;
}

SceneObject* NS_Aneurysm::ModelObject() const {
    // Falls back to the last model taken over, and gives null when there is none or ResetToMental
    // has cleared it.
    return currentReference ? &currentReference->object() : lastObjectSpawned;
}

}  // namespace trephine
