// Step 2 of the craniotomy module: region-of-interest selection.
#include "modules/craniotomy/ns_craniotomies_step02.h"

#include <algorithm>

#include "catalog/data_service.h"
#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "modules/craniotomy/step01_head_view.h"
#include "modules/craniotomy/step01_selection_link.h"

namespace trephine {

// Shows the craniotomy chosen earlier and lets the user pick one of the regions it allows. Start
// brings the models to the session's side, shows the flap, raises the region buttons, listens for
// selections and renames the region objects, with the camera turn last. A selection then goes
// through SetROI, which reads the region from the session, writes its text, moves the marker onto
// the matching object and reveals Next. That match relies on the renaming, so the objects must
// carry their shortened names before the first selection.
void NS_Craniotomies_Step02::Start() {
    if (Button_Previous)
        subscriptions_ +=
            Button_Previous->onClick.Subscribe([this] { OnChangeScene.Raise(flow.previousScene); });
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

    // Next stays hidden until SetROI has accepted a region, so the step cannot be left forwards
    // without one.
    head_view::SetContainerActive(Button_Next, false);
    if (SelectedROI3DIndicator) SelectedROI3DIndicator->SetActive(false);
    auto* craniotomy = DataService::Instance().CastToCraniotomy();
    if (Text_PrevSelCR) Text_PrevSelCR->SetText(craniotomy ? craniotomy->name : "");
    if (Toggle_LeftRight && Toggle_LeftRight->isOn() != head_view::IsLeftSide()) {
        // The side's mirror, without its camera move: the camera still rests at its start yaw,
        // and that one-second move would outlast the turn to the craniotomy's side below and
        // bring the view back to the front.
        Toggle_LeftRight->SetIsOnWithoutNotify(head_view::IsLeftSide());
        ApplySide(head_view::IsLeftSide(), nullptr);
    }

    SetCraniotomy();
    CreateROIButtons();
    if (auto* selection = selection_link::FindSelectionEvent())
        subscriptions_ += selection->Subscribe([this](DataType* record) { SetROI(record); });

    if (ROIsModel)
        for (const auto& child : ROIsModel->children()) {
            const std::string& name = child->name();
            // Cutting the prefix lets SetROI find a region object by its record's plain name. A
            // name no longer than the prefix becomes empty. The cut must happen once per object,
            // since a second pass would eat into the name itself.
            child->SetName(name.size() > kRegionPrefixLength ? name.substr(kRegionPrefixLength)
                                                             : std::string());
        }
    // The turn comes after the side has been settled, because the sign of the angle depends on it.
    OnCameraRot();
}

void NS_Craniotomies_Step02::Reset3DScene() {
    // Bones are hidden through their renderers and flaps through their active state, so each is
    // restored in its own way before a craniotomy is shown.
    head_view::SetChildRenderers(HeadModel, true);
    head_view::SetChildrenActive(CraniotomiesModel, false);
}

void NS_Craniotomies_Step02::SetCraniotomy() {
    Reset3DScene();
    auto* craniotomy = DataService::Instance().CastToCraniotomy();
    if (!craniotomy) {
        Log::Warning("NS_Craniotomies_Step02: nessuna craniotomia nella sessione");
        return;
    }
    if (!head_view::ShowFlap(CraniotomiesModel, *craniotomy))
        Log::Warning("NS_Craniotomies_Step02: manca CR_" +
                     head_view::CraniotomyKey(craniotomy->name));
    head_view::ShowBonesFor(HeadModel, *craniotomy);
}

void NS_Craniotomies_Step02::CreateROIButtons() {
    roiList.clear();
    const auto* list = DataService::Instance().GetAList(DataType::Genre::Roi);
    if (!list) return;
    // roiList takes every region in the catalog, including those that get no button below. The
    // pointers are borrowed from the catalog's list.
    for (const auto& record : *list) roiList.push_back(record.get());
    auto* craniotomy = DataService::Instance().CastToCraniotomy();
    // Without a craniotomy there is no list of allowed regions, so roiList is filled but no button
    // is raised.
    if (!craniotomy) return;
    const auto& allowed = craniotomy->AllowedRois;
    for (DataType* record : roiList)
        if (std::find(allowed.begin(), allowed.end(), record->ID) != allowed.end())
            OnButtonCreation.Raise(record);
}

void NS_Craniotomies_Step02::SetROI(DataType* type) {
    // The texts come from the session's region, while the pressed record supplies the name for the
    // object lookup, so both must be present. After a failed cast currentRoi is left null.
    currentRoi = DataService::Instance().CastToRoi();
    if (!type || !currentRoi) {
        Log::Warning("NS_Craniotomies_Step02: nessuna regione nella sessione");
        return;
    }
    if (Text_ROIDescription) {
        Text_ROIDescription->SetText("<b>\n" + currentRoi->fullName + "</b>\n\n<b>Anatomy</b>\n" +
                                     currentRoi->Anatomy + "\n\n<b>Pathologies</b>\n" +
                                     currentRoi->Pathologies + "\n\n<b>Approaches</b>\n" +
                                     currentRoi->Approaches + "\n");
        head_view::ScrollToTop(Text_ROIDescription);
    }
    SceneObject* region = ROIsModel ? ROIsModel->FindChild(type->name) : nullptr;
    if (SelectedROI3DIndicator) {
        if (region) {
            SelectedROI3DIndicator->SetActive(true);
            SelectedROI3DIndicator->transform().SetParent(&region->transform(), true);
            // The position is zeroed after the change of parent, since it is relative to the
            // parent: done earlier, it would refer to the old region. As a child, the marker then
            // follows its region when the models are mirrored.
            SelectedROI3DIndicator->transform().SetLocalPosition({0, 0, 0});
        } else {
            // The marker only ever sits on a region object; without one it stays hidden.
            SelectedROI3DIndicator->SetActive(false);
            Log::Warning("NS_Craniotomies_Step02: manca l'oggetto della regione " + type->name);
        }
    }
    // Next appears even when the region has no object in the scene, because the choice itself is
    // already in the session.
    head_view::SetContainerActive(Button_Next, true);
}

void NS_Craniotomies_Step02::OnCameraRot() {
    auto* craniotomy = DataService::Instance().CastToCraniotomy();
    if (!craniotomy || !OnSetCameraRot.HasListeners()) return;
    // An offset of 30 becomes -30 on the left side.
    float y = head_view::IsLeftSide() ? -craniotomy->cameraRotationOffset
                                      : craniotomy->cameraRotationOffset;
    OnSetCameraRot.Raise({0, y, 0}, 0.7f, 0);
}

void NS_Craniotomies_Step02::SwitchLeftRight(bool Value) {
    ApplySide(Value, CamDummy);
}

// Start passes a null camDummy to mirror the models without a camera move; the toggle's path
// passes CamDummy to get both.
void NS_Craniotomies_Step02::ApplySide(bool left, SceneObject* camDummy) {
    head_view::SwitchSide(OnSetCameraRot, left, {HeadModel, CraniotomiesModel, ROIsModel}, camDummy,
                          Toggle_UpDown && Toggle_UpDown->isOn());
}

void NS_Craniotomies_Step02::SwitchLUpDown(bool Value) {
    head_view::TweenHeadUpDown(HeadModel, Value);
    // The side is applied again so that SwitchSide receives the new up-down state, which ApplySide
    // reads from the toggle.
    SwitchLeftRight(Toggle_LeftRight && Toggle_LeftRight->isOn());
}

void NS_Craniotomies_Step02::SwitchViewMode(bool Value) {
    // The opaque head and flaps give way to the transparent set as whole objects, so the bones and
    // flap chosen by SetCraniotomy keep their own state and return unchanged. The region objects
    // are not switched here.
    if (HeadModel) HeadModel->SetActive(!Value);
    if (CraniotomiesModel) CraniotomiesModel->SetActive(!Value);
    if (TransparentModels) TransparentModels->SetActive(Value);
}

}  // namespace trephine
