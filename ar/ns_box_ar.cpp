// The training-box controller and the box model's reference.
#include "ar/ns_box_ar.h"

#include "app/scene_names.h"
#include "ar/image_tracking.h"
#include "catalog/data_service.h"
#include "catalog/data_types.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "ui/draw_controller.h"
#include "ui/small_behaviours.h"

namespace trephine {

namespace {
// Accepts null, so callers can pass optional scene parts unchecked, and skips objects already in
// the wanted state.
void Show(SceneObject* o, bool active) {
    if (o && o->activeSelf() != active) o->SetActive(active);
}
// Switches the whole object that holds the component.
void Show(Component* c, bool active) {
    if (c) Show(&c->object(), active);
}

// "Box_Pterional" becomes "Pterional approach"; a name without an underscore is used whole.
std::string TitleOf(std::string_view name) {
    std::size_t cut = name.find('_');
    std::string title(cut == std::string_view::npos ? name : name.substr(cut + 1));
    return title + " approach";
}

std::string CraniotomyText(const Craniotomy& c) {
    return "<b>\nDescription</b>\n" + c.description + "\n\n<b>Positioning </b>\n" + c.positioning +
           "\n\n";
}

std::string RegionText(const Roi& r) {
    return "<b>\n" + r.fullName + "</b>\n\n<b>Anatomy</b>\n" + r.Anatomy +
           "\n\n<b>Pathologies</b>\n" + r.Pathologies + "\n\n<b>Approaches</b>\n" + r.Approaches +
           "\n";
}

// A name the catalog does not know is logged and leaves the session's selection as it was.
void SetSessionCraniotomy(const std::string& name) {
    DataService& data = DataService::Instance();
    if (Craniotomy* c = data.GetACraniotomy(name))
        data.SaveUserSelection(c);
    else
        Log::Warning("NS_BoxAr: no catalog craniotomy \"" + name + "\"");
}
}  // namespace

// ---- BoxArReference ----------------------------------------------------------------------------

void BoxArReference::Start() {
    Prepare();
}

// Start, Swap and SetBoxAR all call this, in whatever order they come. The flag matters because a
// second run would cut the prefix off names already shortened and list every position twice.
void BoxArReference::Prepare() {
    if (prepared_) return;
    prepared_ = true;
    if (Root_ROIs)
        for (const auto& child : Root_ROIs->children()) {
            const std::string& name = child->name();
            // OnRoiPressed compares these shortened names with the region's name. A name no longer
            // than the prefix has nothing left to compare and becomes empty.
            child->SetName(name.size() > kRoiPrefixLength ? name.substr(kRoiPrefixLength) : "");
            ROIpositions.push_back(child.get());
        }
    // Kept before any swap can overwrite them, so that Swap can find its way back.
    startingAnimationName = animationName;
    startingRoot = Root_Animation;
}

// Switches between the full model and its mini variant. A model without a variant, or with nothing
// to swap, returns before the session is touched.
void BoxArReference::Swap() {
    if (!hasMini || miniVersion.toSwap.empty()) return;
    Prepare();
    // Each object is inverted rather than set, so the list can hold both the parts that disappear
    // and those that appear.
    for (SceneObject* o : miniVersion.toSwap)
        if (o) o->SetActive(!o->activeSelf());
    isCurrentlyMini = !isCurrentlyMini;
    // The first swap takes the variant's animation name and root; the second sees a name different
    // from the starting one and restores both.
    if (animationName == startingAnimationName) {
        animationName = miniVersion.miniAnimationName;
        Root_Animation = miniVersion.Root_Animation;
    } else {
        animationName = startingAnimationName;
        Root_Animation = startingRoot;
    }
    // Runs last because, on the way back, it reads the animationName restored just above.
    SetSessionCraniotomy(isCurrentlyMini ? miniVersion.miniCraniotomyName : animationName);
}

// ---- NS_BoxAr ----------------------------------------------------------------------------------

void NS_BoxAr::Start() {
    Application::SetScreenSleep(false);
    draw_ = BoxArUi::OnDrawToggled.Subscribe([this](bool v) { ToggleDraw(v); });
    StartRoutine(ConnectAfterDelay());
}

void NS_BoxAr::OnDisable() {
    draw_.Reset();
    spawned_.Clear();
}

// Until the delay has passed, no model announcement and no button reaches this controller. Each
// widget is optional and connected only if the scene has it.
Routine NS_BoxAr::ConnectAfterDelay() {
    co_await Wait::Seconds(kStartDelay);
    if (imageTracking) {
        spawned_ += imageTracking->OnImageObjSpawned.Subscribe(
            [this](SceneObject* model) { SetBoxAR(model); });
        spawned_ += imageTracking->OnImageObjSpawnedForSpecificSection.Subscribe(
            [this] { EnterLessonView(); });
    }
    if (toggle_Lock)
        subs_ += toggle_Lock->onValueChanged.Subscribe([this](bool v) {
            // The value is passed on unchanged; the tracker stores it in canDetectMarkers, so "on"
            // lets the model follow its marker.
            if (OnLockPressed.HasListeners()) OnLockPressed.Raise(v);
        });
    if (drawToggle)
        subs_ += drawToggle->onValueChanged.Subscribe([this](bool v) { ToggleDraw(v); });
    // The toggle's value is ignored: the model itself remembers which variant it shows.
    if (toggle_Swap) subs_ += toggle_Swap->onValueChanged.Subscribe([this](bool) { OnSwap(); });
    if (Button_Skin) subs_ += Button_Skin->onClick.Subscribe([this] { SetSkinView(); });
    if (Button_Bones) subs_ += Button_Bones->onClick.Subscribe([this] { SetBonesView(); });
    if (Button_Animation)
        subs_ += Button_Animation->onClick.Subscribe([this] { SetAnimationView(); });
    if (Button_Complete)
        subs_ += Button_Complete->onClick.Subscribe(
            [] { DataService::LoadSpecificScene(SceneNames::Dashboard); });
    if (drawController) drawController->canDraw = false;
}

void NS_BoxAr::ToggleDraw(bool newValue) {
    if (!drawController) return;
    // Leaving full screen puts the notes' object away; drawing switched on again needs it back.
    if (newValue) Show(&drawController->object(), true);
    drawController->canDraw = newValue;
    if (!newValue) drawController->ResetDraw();
}

// Makes an announced box model the current one. All checks come before the first change, so a
// model that fails them leaves the screen and the current reference as they were.
void NS_BoxAr::SetBoxAR(SceneObject* newObj) {
    if (!newObj) return;
    auto* found = newObj->GetComponent<ArReference>();
    if (!found) {
        Log::Warning("NS_BoxAr: \"" + newObj->name() + "\" has no ArReference");
        return;
    }
    // The tracker announces every kind of model through the same event; other kinds are not this
    // controller's concern.
    if (found->thisType != ArReference::Type::BoxAr) return;
    auto* box = dynamic_cast<BoxArReference*>(found);
    if (!box) {
        Log::Warning("NS_BoxAr: \"" + newObj->name() +
                     "\" is a box model without its BoxArReference");
        return;
    }
    // The tracker hides only models it placed itself. One announced by a test key is hidden here
    // when the next box model arrives.
    if (currentSelected && currentSelected != newObj) currentSelected->SetActive(false);
    if (OnArBoxFound.HasListeners()) OnArBoxFound.Raise();
    newObj->SetActive(true);
    reference = box;
    // The region names must be ready before a button can look for them, whether or not the model's
    // own Start has run.
    reference->Prepare();
    Show(panel_Main, true);
    Show(panel_AR, false);
    // Must come before the texts, the views and the region buttons below, as all of them read the
    // craniotomy from the session.
    SetSessionCraniotomy(reference->animationName);
    // The view chosen below writes the title again from the catalog; this one remains only when
    // the session has no craniotomy.
    if (Text_Title) Text_Title->SetText(TitleOf(newObj->name()));
    WriteCraniotomyText();
    currentSelected = newObj;
    // This approach has no skin view to offer: it opens on the bones and loses the skin button.
    // The other branch shows the button again, as the previous model may have hidden it.
    if (reference->animationName == kTranssphenoidal) {
        SetBonesView();
        Show(Button_Skin, false);
    } else {
        Show(Button_Skin, true);
        SetSkinView();
    }
    CreateRoiButtons();
    if (OnCraniotomySelected.HasListeners())
        OnCraniotomySelected.Raise(&reference->object(), reference->Root_Animation);
    if (toggle_Swap) {
        // Set silently, because a notification would run OnSwap on the model just shown. The
        // colour is therefore reset by hand.
        toggle_Swap->SetIsOnWithoutNotify(false);
        if (auto* swapColor = toggle_Swap->object().GetComponent<ToggleSwapColor>())
            swapColor->SwapColor(false);
        Show(toggle_Swap, reference->hasMini);
    }
}

void NS_BoxAr::WriteCraniotomyText() {
    Craniotomy* c = DataService::Instance().CastToCraniotomy();
    if (roiDescription && c) roiDescription->SetText(CraniotomyText(*c));
}

// Needs a reference, which every caller checks first. Single roots may be missing, since Show
// accepts null.
void NS_BoxAr::SetRoots(bool animation, bool bones, bool head, bool cut, bool area, bool mask) {
    Show(reference->Root_Animation, animation);
    Show(reference->Root_SkullBones, bones);
    Show(reference->Root_PatientHead, head);
    Show(reference->Root_Craniotomy, cut);
    Show(reference->Root_CraniotomyArea, area);
    Show(reference->Root_Mask, mask);
}

void NS_BoxAr::ShowSwap(bool visible) {
    Show(toggle_Swap, visible && reference && reference->hasMini);
}

namespace {
// A view needs every root but the skin view, which skips the missing ones.
bool HasAllRoots(const BoxArReference& r) {
    return r.Root_Animation && r.Root_SkullBones && r.Root_PatientHead && r.Root_Craniotomy &&
           r.Root_CraniotomyArea && r.Root_Mask;
}
}  // namespace

// The state is recorded even without a model, so that CheckStatusAfterSwap can apply the same view
// again.
void NS_BoxAr::SetSkinView() {
    currentState = ViewState::Skin;
    if (Craniotomy* c = DataService::Instance().CastToCraniotomy(); c && Text_Title)
        Text_Title->SetText(c->name + " approach");
    // Ends the animation view's common look before the roots change.
    if (OnSetAnimationView.HasListeners()) OnSetAnimationView.Raise(false);
    Show(ButtonRoot, false);
    ShowSwap(true);
    if (!reference) return;
    SetRoots(false, false, true, false, true, true);
    // Puts the craniotomy's text back in place of a region's that a button may have written.
    WriteCraniotomyText();
}

void NS_BoxAr::SetBonesView() {
    currentState = ViewState::Bones;
    if (Craniotomy* c = DataService::Instance().CastToCraniotomy(); c && Text_Title)
        Text_Title->SetText(c->name + " approach");
    if (OnSetAnimationView.HasListeners()) OnSetAnimationView.Raise(false);
    // The region buttons live under this root, so the bones view is the one that offers them.
    Show(ButtonRoot, true);
    ShowSwap(true);
    if (!reference) return;
    // With a root missing, the model's parts keep the visibility they had.
    if (!HasAllRoots(*reference)) {
        Log::Warning("NS_BoxAr: the model \"" + reference->object().name() +
                     "\" lacks a root the bones view needs");
        return;
    }
    SetRoots(false, true, true, true, false, true);
}

void NS_BoxAr::SetAnimationView() {
    currentState = ViewState::Animation;
    if (Craniotomy* c = DataService::Instance().CastToCraniotomy(); c && Text_Title)
        Text_Title->SetText(c->name + " approach");
    if (OnSetAnimationView.HasListeners()) OnSetAnimationView.Raise(true);
    Show(ButtonRoot, false);
    // The variant cannot be chosen from the animation view, even if the model has one.
    ShowSwap(false);
    if (!reference) return;
    if (!HasAllRoots(*reference)) {
        Log::Warning("NS_BoxAr: the model \"" + reference->object().name() +
                     "\" lacks a root the animation view needs");
        return;
    }
    // The transsphenoidal approach shows its animation with the craniotomy area alone; the others
    // keep bones, craniotomy and mask around it. The patient's head is hidden in both.
    if (reference->animationName == kTranssphenoidal)
        SetRoots(true, false, false, false, true, false);
    else
        SetRoots(true, true, false, true, false, true);
}

void NS_BoxAr::DestroyRoiButtons() {
    // The click handlers hold pointers to the buttons, so they are dropped before the buttons are
    // destroyed.
    buttonSubs_.Clear();
    for (SceneObject* b : newButtons)
        if (b) Destroy(b);
    newButtons.clear();
}

// Rebuilds the buttons from the session's craniotomy, which must already be saved. The old ones go
// first, so without a craniotomy none remain.
void NS_BoxAr::CreateRoiButtons() {
    DestroyRoiButtons();
    DataService& data = DataService::Instance();
    roiList.clear();
    if (const auto* regions = data.GetAList(DataType::Genre::Roi))
        for (const auto& r : *regions) roiList.push_back(r.get());
    Craniotomy* craniotomy = data.CastToCraniotomy();
    if (!craniotomy) return;
    for (DataType* region : roiList) {
        const auto& allowed = craniotomy->AllowedRois;
        // If the craniotomy allows two of six regions, two buttons are made, in the catalog's
        // order rather than that of AllowedRois.
        if (std::find(allowed.begin(), allowed.end(), region->ID) == allowed.end()) continue;
        // Checked inside the loop, so the warning appears only when a button is really needed.
        if (!ButtonRoot || !ButtonTemplate) {
            Log::Warning(kMissingButtonParts);
            return;
        }
        SceneObject* copy = Instantiate(*ButtonTemplate, ButtonRoot);
        copy->SetName(region->name);
        copy->transform().SetLocalScale(Vector3::one());
        if (auto* text = copy->GetComponentInChildren<Text>(true)) text->SetText(region->name);
        if (auto* image = copy->GetComponent<Image>()) image->SetColor(ButtonColor);
        newButtons.push_back(copy);
        if (auto* button = copy->GetComponent<Button>())
            buttonSubs_ +=
                button->onClick.Subscribe([this, region, copy] { OnRoiPressed(region, copy); });
    }
}

void NS_BoxAr::OnRoiPressed(DataType* region, SceneObject* button) {
    DataService& data = DataService::Instance();
    // The region is saved as a general selection and read back with its own type; currentRoi is
    // null if that cast fails, and the steps below then do nothing.
    data.SaveUserSelection(region);
    currentRoi = data.CastToRoi();
    if (currentRoi && roiDescription) {
        roiDescription->SetText(RegionText(*currentRoi));
        if (auto* scroll = roiDescription->object().GetComponentInParent<ScrollRect>())
            scroll->SetVerticalNormalizedPosition(1);
    }
    if (roiIndicator && reference && currentRoi) {
        SceneObject* place = nullptr;
        // Matches the names shortened by Prepare; with duplicates the last one wins.
        for (SceneObject* p : reference->ROIpositions)
            if (p && p->name() == currentRoi->name) place = p;
        if (place) {
            Show(roiIndicator, true);
            // As a child at local zero, the indicator sits exactly on the region's point and moves
            // with the model.
            roiIndicator->transform().SetParent(&place->transform(), false);
            roiIndicator->transform().SetLocalPosition(Vector3::zero());
        } else {
            Log::Warning("NS_BoxAr: the model has no marker for the region \"" + currentRoi->name +
                         "\"");
        }
    }
    if (OnButtonPressed.HasListeners()) OnButtonPressed.Raise(button);
}

// The order matters: Swap saves the variant's craniotomy in the session, the buttons and texts are
// then made from it, and the current view is applied again last.
void NS_BoxAr::OnSwap() {
    if (!reference) return;
    reference->Swap();
    // The variant reaches its own regions: the buttons follow the session's craniotomy.
    CreateRoiButtons();
    // Announced again because Root_Animation may now be the variant's.
    if (OnCraniotomySelected.HasListeners())
        OnCraniotomySelected.Raise(&reference->object(), reference->Root_Animation);
    CheckStatusAfterSwap();
}

void NS_BoxAr::CheckStatusAfterSwap() {
    switch (currentState) {
        case ViewState::Skin:
            SetSkinView();
            break;
        case ViewState::Bones:
            SetBonesView();
            // The skin view writes this text itself and the bones view does not, so without this
            // call the text from before the swap would stay.
            WriteCraniotomyText();
            break;
        case ViewState::Animation:
            SetAnimationView();
            break;
    }
}

// Runs on the tracker's second announcement, after SetBoxAR has set the reference these views work
// on.
void NS_BoxAr::EnterLessonView() {
    switch (DataService::Instance().currentSession.currentArView) {
        case Session::ArView::Animation:
            SetAnimationView();
            break;
        case Session::ArView::Bones:
            SetBonesView();
            break;
        case Session::ArView::Skin:
            SetSkinView();
            break;
        case Session::ArView::Null:
            // Without a lesson view the ordinary buttons stay available.
            return;
    }
    // A lesson is held to its one view: the buttons that would leave it go, and Button_Complete,
    // which loads the dashboard, takes their place.
    Show(Button_Skin, false);
    Show(Button_Bones, false);
    Show(Button_Animation, false);
    Show(Button_Complete, true);
}

}  // namespace trephine
