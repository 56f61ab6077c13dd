// The AR controller's companions.
#include "ar/ar_companions.h"

#include "ar/ar_controller.h"
#include "catalog/data_service.h"
#include "engine/ar/ar_components.h"
#include "engine/core/log.h"
#include "engine/render/bounds.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace trephine {

void ArLoader::Start() {
    StartRoutine(CheckAvailability());
}

Routine ArLoader::CheckAvailability() {
    ArService& service = ArSystem::Service();
    if (service.state() == ArSessionState::None) service.CheckAvailability();
    co_await Wait::Until([&service] {
        return service.state() != ArSessionState::None &&
               service.state() != ArSessionState::CheckingAvailability;
    });
    // A slow check (a camera opening) may end after the user has switched AR on: the AR root
    // then stays, or the view would go dark under the user.
    Session& session = DataService::Instance().currentSession;
    if (ArFather && session.currentArSelection != ArState::On) ArFather->SetActive(false);
    // The check's answer, not merely that it ran: a device without AR keeps the toggle off
    // rather than opening an AR view that can never show anything.
    bool supported = service.state() != ArSessionState::Unsupported;
    session.isArSupported = supported;
    if (!supported) {
        Log::Warning("AR non disponibile: " + service.unavailableReason());
        if (arToggle) arToggle->SetInteractable(false);
    }
}

void ArExitBehaviour::Start() {
    if (!_arController || !root) return;
    subs_ += _arController->OnARExit.Subscribe([this] {
        root->transform().SetLocalPosition({0, -0.05f, 0});
        root->transform().SetLocalRotation(Quaternion::AngleAxis(180, Vector3::up()));
    });
    subs_ += ArController::OnCameraChange.Subscribe([this](Camera* camera) {
        if (camera && camera == arCamera)
            root->transform().SetLocalRotation(Quaternion::identity());
    });
}

void DisableOnArPlaced::Start() {
    auto* controller = FindObjectOfType<ArController>(true);
    if (!controller) return;
    sub_ = controller->OnARModelPlaced.Subscribe([this] { object().SetActive(false); });
}

void ARRotation::Start() {
    if (!_arController || !Root) return;
    sub_ = _arController->OnARModelPlaced.Subscribe(
        [this] { Root->transform().SetRotation(rotation); });
}

void TitleARUtility::Start() {
    if (!timeStampReached || !title) return;
    sub_ = timeStampReached->Subscribe([this](std::string text) { title->SetText(text); });
}

}  // namespace trephine

namespace trephine {

void ArModelFit::Start() {
    if (!fit) return;
    restPosition_ = fit->transform().localPosition();
    restScale_ = fit->transform().localScale();
    if (lifeSizeOf) {
        float shown = lifeSizeOf->transform().lossyScale().x;
        if (shown > 0) arScale = 1 / shown;
    }
    Transform* root = fit->transform().parent();
    bool any = false;
    Bounds all;
    for (Renderer* renderer : fit->GetComponentsInChildren<Renderer>(false)) {
        if (!renderer->mesh()) continue;
        Bounds b = renderer->localBounds().Transformed(renderer->transform().localToWorldMatrix());
        if (!any)
            all = b;
        else {
            all.Encapsulate(b.min());
            all.Encapsulate(b.max());
        }
        any = true;
    }
    if (!any) return;
    Vector3 bottom{all.center.x, all.center.y - all.extents.y, all.center.z};
    bottomCentre_ = root ? root->InverseTransformPoint(bottom) : bottom;
    sub_ = ArController::OnCameraChange.Subscribe(
        [this](Camera* camera) { Apply(camera && camera == arCamera); });
}

void ArModelFit::Apply(bool inAr) {
    if (!inAr) {
        fit->transform().SetLocalPosition(restPosition_);
        fit->transform().SetLocalScale(restScale_);
        return;
    }
    // Scaling about the fit's own origin moves the bottom point from b to o + s * (b - o).
    Vector3 o = restPosition_;
    Vector3 scaled = o + (bottomCentre_ - o) * arScale;
    fit->transform().SetLocalPosition(o - scaled);
    fit->transform().SetLocalScale(restScale_ * arScale);
}

}  // namespace trephine
