// Name labels on the anchors of a label set, turned towards the camera every frame.
#include "modules/craniotomy/simple_labels.h"

#include "ar/ar_controller_events.h"
#include "catalog/data_service.h"
#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"
#include "engine/render/world_label.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "interaction/next_frame_button.h"

namespace trephine {

namespace {
// The anchor's name as its label reads: the listed words removed and camel case split. A name with
// blanks is already written for reading (a region of the catalog, "ACoA Complex"): splitting it
// would break its abbreviations and double its blanks, so it only loses the listed words.
std::string LabelText(const std::string& anchorName) {
    const bool readable = anchorName.find(' ') != std::string::npos;
    std::string text = DataService::FormatString(anchorName, true, false, !readable);
    std::string out;
    for (char ch : text)
        if (ch != ' ' || (!out.empty() && out.back() != ' ')) out += ch;
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}
}  // namespace

void SimpleLabels::Start() {
    if (!currentCamera) currentCamera = Camera::main();
    cameraChange_ =
        ArController::OnCameraChange.Subscribe([this](Camera* camera) { currentCamera = camera; });
    StartRoutine(CreateLabels());
}

Routine SimpleLabels::CreateLabels() {
    co_await Wait::Seconds(0.2);
    if (!animationReferences) animationReferences = FindObjectOfType<AnimationReferences>(true);
    LabelsRoot = LabelsRootName.empty() ? nullptr : FindObject(LabelsRootName);
    if (!LabelsRoot) {
        Log::Warning("SimpleLabels: manca l'oggetto delle etichette " + LabelsRootName);
        co_return;
    }
    if (!LabelTemplate) {
        Log::Warning("SimpleLabels: manca il modello dell'etichetta");
        co_return;
    }
    const bool left = DataService::Instance().currentSession.currentCraniotomySide ==
                      Session::CraniotomySide::Left;
    // Copy the anchors first: each gets a child, which must not be taken for another anchor.
    std::vector<SceneObject*> anchors;
    for (const auto& child : LabelsRoot->children()) anchors.push_back(child.get());
    for (SceneObject* anchor : anchors) {
        SceneObject* label = Instantiate(*LabelTemplate, anchor, false);
        label->SetName(anchor->name());
        label->transform().SetLocalPosition({0, 0, 0});
        label->transform().SetLocalEulerAngles({0, 0, 0});
        const std::string name = LabelText(anchor->name());
        if (auto* text = label->GetComponentInChildren<WorldLabel>(true)) {
            text->text = name;
            text->color = LabelColor;
        }
        if (auto* text = label->GetComponentInChildren<Text>(true)) {
            text->SetText(name);
            text->SetColor(LabelColor);
        }
        if (auto* sprite = label->GetComponentInChildren<Image>(true)) sprite->SetColor(LabelColor);
        Vector3 scale{LabelsScale, LabelsScale, LabelsScale};
        if (left) scale.x = -scale.x;  // undoes the mirrored head around the anchors
        label->transform().SetLocalScale(scale);
    }
    StartRoutine(FixLabels());
    isLabelsInit = true;
}

Routine SimpleLabels::FixLabels() {
    if (!animationReferences) co_return;
    // Kept alive across the wait: the model may go with its scene meanwhile.
    Ref<AnimationReferences> references = animationReferences;
    Ref<Animator> animator = animationReferences->GetComponentInChildren<Animator>(true);
    if (animator) animator->SetEnabled(false);
    for (SceneObject* o : references->labels)
        if (o) o->transform().SetLocalScale({1, 1, 1});
    co_await Wait::Seconds(0.1);
    if (!references) co_return;
    for (SceneObject* o : references->labels)
        if (o) o->transform().SetLocalScale({0, 0, 0});
    if (animator) animator->SetEnabled(true);
}

void SimpleLabels::Update() {
    if (!isLabelsInit || !LabelsRoot || !currentCamera) return;
    const Quaternion facing = currentCamera->transform().rotation();
    for (const auto& anchor : LabelsRoot->children()) anchor->transform().SetRotation(facing);
}

}  // namespace trephine
