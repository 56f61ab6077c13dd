/*
 * Copies a pop-up's panel from its template once and from then on only hides, shows and refills
 * that copy. A derived pop-up calls EnsureCopy first, since showing, binding and setting text
 * quietly do nothing while the copy or its references are missing. Openers turn a click into
 * OnPopUp, and a PopUpHotspot on the same object turns that into Execute. The loading screen
 * stands apart from this: it animates its own images and destroys its object once it has faded
 * out.
 */
#include "ui/pop_up.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"

namespace trephine {

// ---- PopUpBehaviour -------------------------------------------------------------------------

PopUpReferences* PopUpBehaviour::GetData() {
    return spawnedModel ? spawnedModel->GetComponentInChildren<PopUpReferences>(true) : nullptr;
}

void PopUpBehaviour::LoadSpecificScene(const std::string& scene) { SceneManager::LoadScene(scene); }

SceneObject* PopUpBehaviour::EnsureCopy() {
    // An existing copy is returned as it is, and its references are not looked up again.
    if (spawnedModel) return spawnedModel;
    if (!template_) return nullptr;
    // Under the canvas this pop-up sits in, so the panel lays out over the whole screen.
    Canvas* canvas = GetComponentInParent<Canvas>();
    if (!canvas) canvas = FindObjectOfType<Canvas>();
    spawnedModel = Instantiate(*template_, canvas ? &canvas->object() : &object(), false);
    spawnedModel->SetName(CopyName());
    spawnedModel->transform().SetAsLastSibling();
    spawnedModel->SetActive(false);
    // GetData searches spawnedModel, so this has to follow the assignment above.
    references = GetData();
    return spawnedModel;
}

bool PopUpBehaviour::HasParts() const {
    return spawnedModel && references && references->txt && references->Button_Yes && references->Button_Close;
}

void PopUpBehaviour::Show() {
    if (!spawnedModel) return;
    spawnedModel->transform().SetAsLastSibling();  // over whatever opened it
    spawnedModel->SetActive(true);
}

void PopUpBehaviour::Hide() {
    if (spawnedModel) spawnedModel->SetActive(false);
}

void PopUpBehaviour::BindYes(std::function<void()> action) {
    // The old action is dropped first, so it is gone even when there is no button to bind the new
    // one to.
    yes_.Reset();
    if (references && references->Button_Yes) yes_ = references->Button_Yes->onClick.Subscribe(std::move(action));
}

void PopUpBehaviour::BindClose(std::function<void()> action) {
    close_.Reset();
    if (references && references->Button_Close) close_ = references->Button_Close->onClick.Subscribe(std::move(action));
}

void PopUpBehaviour::SetText(const std::string& text) {
    if (references && references->txt) references->txt->SetText(text);
}

// ---- openers --------------------------------------------------------------------------------

void PopUpHotspot::Awake() {
    // Every component is tried, as more than one on the object may be an IPopUp. The pop-up itself
    // is read when the event comes, so it may be assigned after Awake.
    for (const auto& c : object().components()) {
        auto* source = dynamic_cast<IPopUp*>(c.get());
        if (!source) continue;
        subs_ += source->OnPopUp.Subscribe([this] {
            if (behaviour) behaviour->Execute();
        });
    }
}

void PopUpButton::Awake() {
    if (auto* b = GetComponent<Button>()) click_ = b->onClick.Subscribe([this] { OnPopUp.Raise(); });
}

void PopUpComponent::Start() {
    if (auto* b = GetComponent<Button>()) click_ = b->onClick.Subscribe([this] { OnPopUp.Raise(); });
}

void CloseButton::Start() {
    if (!button || !toClose) return;
    click_ = button->onClick.Subscribe([this] {
        // The panel is hidden before the event, so listeners find it already closed.
        toClose->SetActive(false);
        OnEditClose.Raise();
    });
}

// ---- LoadingFade ----------------------------------------------------------------------------

void LoadingFade::SetBackgroundAlpha(float a) {
    if (!Image_BG) return;
    Color c = Image_BG->color();
    c.a = a;
    Image_BG->SetColor(c);
}

void LoadingFade::FadeIn() {
    // Sets the size the logo grows to. It is read back below before the logo is shrunk to nothing;
    // read after that, it would be 0 and the logo would stay invisible.
    if (Image_Logo) Image_Logo->transform().SetLocalScale(Vector3::one());
    SetBackgroundAlpha(0);
    if (Image_BG) {
        Image* bg = Image_BG;
        Tween::Value(0, 1, 0.75f, [bg](float a) {
            Color c = bg->color();
            c.a = a;
            bg->SetColor(c);
        }, {}, bg->object().life());
    }
    if (Image_Logo) {
        Transform& logo = Image_Logo->transform();
        Vector3 full = logo.localScale();
        logo.SetLocalScale(Vector3::zero());
        Tween::Scale(logo, full, 0.75f);
    }
}

void LoadingFade::FadeOut() {
    if (Image_Logo) Image_Logo->transform().SetLocalScale(Vector3::zero());
    StartRoutine(FadeOutRoutine());
}

Routine LoadingFade::FadeOutRoutine() {
    co_await Wait::Seconds(0.5);
    if (Image_BG) {
        Image* bg = Image_BG;
        // Fading from the present alpha avoids a jump when the background is not fully opaque.
        float from = bg->color().a;
        Tween::Value(from, 0, 0.5f, [bg](float a) {
            Color c = bg->color();
            c.a = a;
            bg->SetColor(c);
        }, {}, bg->object().life());
    }
    // Counted from the start of the 0.5 s fade, so the object goes 0.1 s after the fade ends: 0.5
    // + 0.6 = 1.1 s in all. Without a background the waits are the same.
    co_await Wait::Seconds(0.6);
    Destroy(&object());
}

}  // namespace trephine
