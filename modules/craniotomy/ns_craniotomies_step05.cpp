// Step 5: the frozen, opened operation field with its regions, legend and microscope zoom.
#include "modules/craniotomy/ns_craniotomies_step05.h"

#include <algorithm>

#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/math/mathf.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "interaction/gyro_controller.h"
#include "interaction/input_receiver.h"
#include "modules/craniotomy/mesh_deform_morph.h"
#include "modules/craniotomy/step04_operation_field.h"

namespace trephine {

namespace {
// Sets up the opened operation field once at start and afterwards only reacts to events. The
// chosen craniotomy and the session decide which model is loaded, how the head is turned and which
// regions stay visible. Region names tie the scene to the catalog, so their prefixes are cut
// before the indicator or the visibility filter looks a region up. Later, a pinch changes the
// zoom, a starting deformation fills the legend, and the gyroscope set-up aims the camera dummy.
bool Contains(const std::vector<int>& list, int id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}
// Either list is enough: with regions {3} and labels {7}, both 3 and 7 are reached and 5 is not.
bool Reached(const Craniotomy& c, int id) {
    return Contains(c.AllowedRois, id) || Contains(c.AllowedLabels, id);
}
}  // namespace

// Looked up afresh on each call; null when there is no data service or no chosen craniotomy, so
// callers must check.
Craniotomy* NS_Craniotomies_Step05::craniotomy() const {
    auto* data = DataService::Existing();
    return data ? data->CastToCraniotomy() : nullptr;
}

void NS_Craniotomies_Step05::Start() {
    if (!gyroSetupSource)
        if (auto* gyro = FindObjectOfType<GyroController>()) gyroSetupSource = &gyro->OnGyroSetup;
    // Has to come before the pinch default, which is an event of this receiver.
    if (!input) input = FindObjectOfType<InputReceiver>();
    if (!pinchSource && input) pinchSource = &input->OnPinch;
    if (gyroSetupSource) subs_ += gyroSetupSource->Subscribe([this] { LookAtChosenRegion(); });
    if (Button_Previous)
        subs_ +=
            Button_Previous->onClick.Subscribe([this] { OnChangeScene.Raise(flow.previousScene); });
    if (Button_Next)
        subs_ += Button_Next->onClick.Subscribe([this] { OnChangeScene.Raise(flow.nextScene); });
    // The buttons are wired by now, so Previous and Next still work when no craniotomy is chosen
    // and both set-up calls return early.
    SetCraniotomy();
    InitializeOperationField();
    if (Button_Restart) subs_ += Button_Restart->onClick.Subscribe([this] { OnPopUp.Raise(); });
    if (Toggle_Labels)
        subs_ += Toggle_Labels->onValueChanged.Subscribe([this](bool on) {
            if (ROIsModel) ROIsModel->SetActive(on);
        });
    if (auto* deform = FindObjectOfType<MeshDeformMorph>(true))
        subs_ += deform->OnDeformStart.Subscribe([this] { SetText(); });
    if (pinchSource)
        subs_ += pinchSource->Subscribe([this](float amount, float speed) { Zoom(amount, speed); });
    Craniotomy* c = craniotomy();
    if (c && c->name == "Interhemispheric" && Sinuses) Sinuses->SetActive(true);
}

void NS_Craniotomies_Step05::SetCraniotomy() {
    Craniotomy* c = craniotomy();
    if (!c) {
        Log::Error("Nessuna craniotomia nella sessione");
        return;
    }
    OperationField::ShowCraniotomy(HeadModel, CraniotomiesModel, *c);
}

void NS_Craniotomies_Step05::InitializeOperationField() {
    Craniotomy* c = craniotomy();
    if (!c) return;
    auto& data = DataService::Instance();
    const Session& session = data.currentSession;
    bool left = session.currentCraniotomySide == Session::CraniotomySide::Left;
    if (Text_PrevSelCR) Text_PrevSelCR->SetText(c->name);
    // The shown name stops at the underscore, while the object lookups below use the full one.
    if (Text_PrevSelROI)
        Text_PrevSelROI->SetText(session.Roi ? OperationField::UpToUnderscore(session.Roi->name)
                                             : "");
    if (Text_PrevSelPOS) Text_PrevSelPOS->SetText(session.Position ? session.Position->name : "");

    animationName = OperationField::Key(c->name);
    SceneObject* model = OperationField::LoadModel(animationName, HeadRoot, left);
    Vector3 angles = OperationField::HeadAngles(*c, session);
    currentAnimation = data.FindAnimation(animationName);
    if (!currentAnimation) Log::Error("Nessun record di animazione per " + animationName);
    OperationField::PlaceHead(HeadRoot, HP_Rotation, HP_FlexoExt, HP_Tilt, angles);

    MyAnimation = model ? model->GetComponentInChildren<Animator>(true) : nullptr;
    currentClip = OperationField::FirstClip(MyAnimation);
    if (MyAnimation && currentClip) {
        // At zero speed the animator stays at the time given to Play. That time is a fraction of
        // the clip: a closing at 6 s of 8 s gives 0.75, no closing gives 1, and a clip of no
        // length gives 0.
        MyAnimation->speed = 0;
        float length = currentClip->length();
        // The field fully opened: where the closing begins, or the clip's end without a closing.
        float opened = currentAnimation && !currentAnimation->closingValues.empty()
                           ? currentAnimation->closingValues.front().time
                           : length;
        MyAnimation->Play(OperationField::StateOf(*MyAnimation, currentClip.get()), 0,
                          length > 0 ? std::clamp(opened / length, 0.0f, 1.0f) : 0);
    } else if (model) {
        Log::Error(animationName + ": il modello non ha una clip di animazione");
    }

    CutRegionPrefixes();
    if (SelectedROI3DIndicator) {
        SceneObject* chosen =
            session.Roi && ROIsModel ? ROIsModel->FindChild(session.Roi->name) : nullptr;
        if (chosen) {
            SelectedROI3DIndicator->transform().SetParent(&chosen->transform(), true);
            SelectedROI3DIndicator->transform().SetLocalPosition({0, 0, 0});
        } else {
            Log::Warning("Oggetto della regione scelta non trovato");
        }
    }
    AnimCameraDummy = OperationField::FindInFirstChild(model, "ExploreCamera");
    if (model && !AnimCameraDummy) Log::Warning(animationName + ": ExploreCamera non trovata");
    OperationField::SetRootYaw(SceneRoot, *c, left);
    // The regions it shows belong to the field it frames.
    ShowReachedRegions(*c);
    auto field = OperationField::CentreOnField(AnimCameraDummy, HeadRoot, animationName,
                                               currentAnimation, ROIsModel);
    if (AnimCameraDummy && OnSetCameraPos.HasListeners())
        OnSetCameraPos.Raise(AnimCameraDummy->transform().position(), 0, 0);
    if (currentAnimation && OnSetCameraDistance.HasListeners())
        OnSetCameraDistance.Raise(OperationField::CameraDistance(*currentAnimation, framing, field),
                                  0, 0);
}

// Must run once per set of names: a second pass would cut eight more characters from those still
// long enough. Names of eight characters or fewer stay whole, and a nine-character name keeps just
// its last one.
void NS_Craniotomies_Step05::CutRegionPrefixes() {
    if (!ROIsModel) return;
    for (const auto& child : ROIsModel->children()) {
        const std::string& name = child->name();
        if (name.size() <= static_cast<std::size_t>(kRoiPrefixLength)) {
            Log::Warning("Nome di regione senza prefisso: " + name);
            continue;
        }
        child->SetName(name.substr(kRoiPrefixLength));
    }
}

// Hides and never shows again. A child whose name matches no catalog region is left as it was.
void NS_Craniotomies_Step05::ShowReachedRegions(const Craniotomy& c) {
    if (!ROIsModel) return;
    auto& data = DataService::Instance();
    for (const auto& child : ROIsModel->children()) {
        DataType* region = data.GetSpecificType(child->name(), DataType::Genre::Roi);
        if (region && !Reached(c, region->ID)) child->SetActive(false);
    }
}

// Rebuilds the whole legend in catalog order, so repeated deformations do not pile up text.
// Without a craniotomy it is a lone line break.
void NS_Craniotomies_Step05::SetText() {
    if (!helperText) return;
    Craniotomy* c = craniotomy();
    auto& data = DataService::Instance();
    std::string text = "\n";
    if (c) {
        const DataType* chosen = data.currentSession.Roi;
        for (const auto& record : data.Rois) {
            if (!Reached(*c, record->ID)) continue;
            auto* roi = dynamic_cast<Roi*>(record.get());
            std::string fullName = roi ? roi->fullName : "";
            std::string shown = OperationField::UpToUnderscore(record->name);
            // The chosen region is recognised by address, not by name, so the session must point
            // at the catalog's own record.
            if (record.get() == chosen)
                text += std::string("<color=") + kChosenRegionColour + "><b>" + shown +
                        "</b>: " + fullName + "</color> \n";
            else
                text += "<b>" + shown + "</b>: " + fullName + "\n";
        }
    }
    helperText->SetText(text);
}

// Clamps before storing: from 490, a pinch of 4 at speed 5 would reach 510 and stops at 500. Since
// nothing builds up past the limit, a reversed pinch takes effect at once.
void NS_Craniotomies_Step05::Zoom(float amount, float speed) {
    zoomValue = Mathf::Clamp(zoomValue + amount * speed, kMinZoom, kMaxZoom);
    if (ZoomSlider) ZoomSlider->SetValue(zoomValue);
    if (MicroscopeCamera) MicroscopeCamera->SetFocalLength(zoomValue);
}

// Leaves the dummy as it is unless a region is chosen and its object is found.
void NS_Craniotomies_Step05::LookAtChosenRegion() {
    auto* data = DataService::Existing();
    if (!cameraDummy || !ROIsModel || !data || !data->currentSession.Roi) return;
    if (SceneObject* region = ROIsModel->FindChild(data->currentSession.Roi->name))
        cameraDummy->transform().LookAt(region->transform().position());
}

}  // namespace trephine
