// Step 1 of the craniotomy module: craniotomy selection on the 3D head.
#include "modules/craniotomy/ns_craniotomies_step01.h"

#include <string>

#include "catalog/data_service.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "modules/craniotomy/step01_head_view.h"
#include "modules/craniotomy/step01_selection_link.h"

namespace trephine {

namespace {
// The craniotomy with its own module, never offered here.
constexpr const char* kOwnModuleCraniotomy = "Transsphenoidal";
}  // namespace

// Connects the controls of the selection screen to the head model and offers the catalog's
// craniotomies as buttons. A press arrives through the selection event as a record; SetCraniotomy
// then reads the same choice back from the session, fills in the text, rebuilds the head from its
// neutral state, reveals Next and turns the camera. The session must therefore hold the choice
// before the event is raised. Side and up-down state live in head_view and the toggles, and both
// feed the camera's direction.
void NS_Craniotomies_Step01::Start() {
    if (Button_Next)
        subscriptions_ +=
            Button_Next->onClick.Subscribe([this] { OnChangeScene.Raise(flow.nextScene); });
    if (Toggle_Ghost)
        subscriptions_ +=
            Toggle_Ghost->onValueChanged.Subscribe([this](bool v) { SwitchViewMode(v); });
    if (Toggle_LeftRight)
        subscriptions_ +=
            Toggle_LeftRight->onValueChanged.Subscribe([this](bool v) { SwitchLeftRight(v); });
    if (Toggle_UpDown)
        subscriptions_ +=
            Toggle_UpDown->onValueChanged.Subscribe([this](bool v) { SwitchLUpDown(v); });

    head_view::SetContainerActive(Button_Next, false);
    // The handlers are already subscribed, so a change made here also mirrors the models or
    // switches the skin material to match.
    if (Toggle_LeftRight) Toggle_LeftRight->SetIsOn(head_view::IsLeftSide());
    if (Toggle_Ghost) Toggle_Ghost->SetIsOn(true);

    Reset3DScene();
    CreateCraniotomyButtons();
    if (auto* selection = selection_link::FindSelectionEvent())
        subscriptions_ += selection->Subscribe([this](DataType* record) { SetCraniotomy(record); });
}

void NS_Craniotomies_Step01::Update() {
    if (!FpsText) return;
    float dt = Time::deltaTime();
    // The fraction is cut off: a frame of 0.016 s shows 62. A zero frame time, which would divide
    // by zero, shows 0.
    int fps = dt > 0 ? static_cast<int>(1.0f / dt) : 0;
    if (fps == shownFps_) return;
    shownFps_ = fps;
    FpsText->SetText("FPS: " + std::to_string(fps));
}

void NS_Craniotomies_Step01::Reset3DScene() {
    head_view::SetChildRenderers(HeadModel, true);
    head_view::SetChildrenActive(CraniotomiesModel, false);
    head_view::SetChildRenderers(CraniotomyAreas, false);
}

void NS_Craniotomies_Step01::CreateCraniotomyButtons() {
    craniotomiesList.clear();
    const auto* list = DataService::Instance().GetAList(DataType::Genre::Craniotomy);
    if (!list) return;
    // These are borrowed pointers: the catalog's list owns the records, so they are valid only as
    // long as it keeps them.
    for (const auto& record : *list) craniotomiesList.push_back(record.get());
    // The excluded craniotomy stays in craniotomiesList; it just gets no button.
    for (DataType* record : craniotomiesList)
        if (record->name != kOwnModuleCraniotomy) OnButtonCreation.Raise(record);
}

void NS_Craniotomies_Step01::SetCraniotomy(DataType* type) {
    auto* chosen = DataService::Instance().CastToCraniotomy();
    if (!type || !chosen) {
        Log::Warning("NS_Craniotomies_Step01: nessuna craniotomia nella sessione");
        return;
    }
    if (CraniotomyDescriptionText) {
        CraniotomyDescriptionText->SetText("<b>\nDescription</b>\n" + type->description +
                                           "\n\n<b>Positioning </b>\n" + chosen->positioning +
                                           "\n");
        head_view::ScrollToTop(CraniotomyDescriptionText);
    }
    // The flap, bones and skin area of the previous choice must be cleared first, or they would
    // show together with the new ones.
    Reset3DScene();
    if (!head_view::ShowFlap(CraniotomiesModel, *chosen))
        Log::Warning("NS_Craniotomies_Step01: manca CR_" + head_view::CraniotomyKey(chosen->name));
    head_view::ShowBonesFor(HeadModel, *chosen);
    head_view::ShowSkinAreaOf(CraniotomyAreas, *chosen);
    head_view::SetContainerActive(Button_Next, true);
    OnCameraRot();
}

void NS_Craniotomies_Step01::OnCameraRot() {
    auto* chosen = DataService::Instance().CastToCraniotomy();
    if (!chosen || !OnSetCameraRot.HasListeners()) return;
    float y =
        head_view::IsLeftSide() ? -chosen->cameraRotationOffset : chosen->cameraRotationOffset;
    // The two flips cancel out: an offset of 30 gives -30 on the left side, and 30 again when the
    // head is also upside down.
    if (Toggle_UpDown && Toggle_UpDown->isOn()) y = -y;
    OnSetCameraRot.Raise({0, y, 0}, 0.7f, 0);
}

void NS_Craniotomies_Step01::SwitchLeftRight(bool Value) {
    head_view::SwitchSide(OnSetCameraRot, Value, {HeadModel, CraniotomiesModel, CraniotomyAreas}, CamDummy,
                          Toggle_UpDown && Toggle_UpDown->isOn());
}

void NS_Craniotomies_Step01::SwitchLUpDown(bool Value) {
    head_view::TweenHeadUpDown(HeadModel, Value);
    // The side is applied again because SwitchSide takes the up-down state as an argument. That
    // state is read from the toggle, not from Value.
    SwitchLeftRight(Toggle_LeftRight && Toggle_LeftRight->isOn());
}

void NS_Craniotomies_Step01::SwitchViewMode(bool Value) {
    if (PatientModel)
        if (auto* r = PatientModel->GetComponent<Renderer>())
            r->SetSharedMaterial(Value ? GhostMaterial : SkinMaterial);
    if (CraniotomyAreas) CraniotomyAreas->SetActive(!Value);
    if (PatientHeadMask) PatientHeadMask->SetActive(!Value);
}

}  // namespace trephine
