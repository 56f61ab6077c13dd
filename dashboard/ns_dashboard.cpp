#include "dashboard/ns_dashboard.h"
#include "app/support_mail.h"

#include "account/login.h"
#include "account/server_manager.h"
#include "app/scene_names.h"
#include "catalog/savings_controller.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/application.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "lessons/lesson_loading.h"
#include "lessons/overview_ui.h"
#include "ui/pop_up.h"

namespace trephine {

void NS_Dashboard::Bind(Button* button, std::function<void()> action) {
    if (button) subs_ += button->onClick.Subscribe(std::move(action));
}

void NS_Dashboard::Start() {
    StartRoutine(StartRoutine_());
}

Routine NS_Dashboard::StartRoutine_() {
    Engine::Current().application().targetFrameRate = 60;
    if (NewsPanelShadow) NewsPanelShadow->object().SetActive(false);
    Application::SetScreenSleep(false);
    if (loadingOverlay) {
        SceneObject* cover = Instantiate(*loadingOverlay);
        cover->SetActive(true);
        if (auto* fade = cover->GetComponentInChildren<LoadingFade>(true)) fade->FadeOut();
    }
    for (OverviewSceneReference* reference : overviewReference) {
        if (!reference) continue;
        ApproachData* chapter = reference->Data();
        Bind(reference->ToOpen(), [this, chapter] { OnApproachPressed.Raise(chapter); });
        subs_ += reference->OnSceneMatchFound.Subscribe(
            [this, chapter] { OnApproachPressed.Raise(chapter); });
    }
    co_await Wait::Seconds(kStartDelay);

    if (SavingsController::Instance().GetLogin()) {
        ServerManager& manager = ServerManager::Instance();
        // The user is rebuilt from the store before the login flag is written again: that write
        // stores the manager's credentials, and must write back what is stored, never an empty
        // user over it.
        manager.GerUserOffline();
        if (manager.IsSignedIn()) {
            if (panel_Login) panel_Login->SetActive(false);
            SavingsController::Instance().SetSaving(SavingsController::SavingType::Login, true);
        } else {
            // A flag without credentials could never sign in again: the user signs in anew.
            Log::Info("NS_Dashboard: login flag stored without credentials; signed out");
            manager.LogOut();
        }
    }
    Bind(Button_ForgotPassword,
         [] { Application::OpenURL(Config::Get().GetString("lostPasswordUrl")); });
    Bind(Button_Website, [] { Application::OpenURL(Config::Get().GetString("websiteUrl")); });
    if (topMenu) {
        Dropdown* menu = topMenu;
        subs_ += menu->onValueChanged.Subscribe([menu](int entry) {
            if (entry != 0) return;  // log out and profile belong to the login screen
            OpenSupportMail("NS_Dashboard");
            menu->SetValueWithoutNotify(static_cast<int>(menu->options().size()) - 1);
        });
    }
    login = FindObjectOfType<Login>();
    if (login) subs_ += login->OnNameChanged.Subscribe([this] { SetWelcomeName(); });
    // The user may be fetched after this start (a slow service) or again after a profile edit:
    // the welcome line follows each answer.
    if (ServerManager* server = ServerManager::Existing())
        subs_ += server->OnUserFetched.Subscribe([this] { SetWelcomeName(); });

    Bind(Button_NS_Craniotomies, [] { OpenScene(SceneNames::CraniotomyStep01); });
    Bind(Button_PosterAr, [] { OpenScene(SceneNames::Poster); });
    Bind(Button_PalomirOneMarker, [] { OpenScene(SceneNames::OneMarker); });
    Bind(Button_BoxAr, [] { OpenScene(SceneNames::BoxAR); });
    Bind(Button_Sutures, [] { OpenScene(SceneNames::Sutures); });
    Bind(Button_Test, [this] {
        if (testCanvas) testCanvas->SetActive(true);
    });
    if (Button_NS_Craniotomies) Button_NS_Craniotomies->object().SetActive(true);

    if (login)
        subs_ += login->OnLoginFinished.Subscribe([this] {
            SavingsController::Instance().SetSaving(SavingsController::SavingType::Login, true);
            if (panel_Login) panel_Login->SetActive(false);
            SetWelcomeName();
        });
    SetWelcomeName();
}

void NS_Dashboard::OpenScene(const char* scene) {
    if (RequireBuilt(scene)) SceneManager::LoadScene(scene);
}

void NS_Dashboard::SetWelcomeName() {
    ServerManager* server = ServerManager::Existing();
    if (!server || !currentUser_name) return;
    // A signed-out user is greeted by no one's name, whatever name the store still keeps.
    std::string name;
    if (server->IsSignedIn()) {
        if (Application::internetReachability() != NetworkReachability::NotReachable)
            name = server->user ? server->user->Firstname() : std::string();
        else
            name = server->currentUser.name;
    }
    // The name is the user's own text: escaped, it shows as typed inside the bold markup.
    currentUser_name->SetText(name.empty() ? "Welcome"
                                           : "Welcome, <b>" + Text::EscapeMarkup(name) + "</b>");
}

void NS_Dashboard::Update() {
    if (!NewsPanelShadow || !NewsPanelScrollRect || Time::timeSinceLevelLoad() <= kShadowDelay)
        return;
    bool away = NewsPanelScrollRect->normalizedPosition().y < 1.0f;
    if (NewsPanelShadow->object().activeSelf() != away) NewsPanelShadow->object().SetActive(away);
}

void MenuNavigator::Start() {
    for (const auto& t : menuToggles) {
        if (!t.component || !t.target) continue;
        SceneObject* target = t.target;
        subs_ +=
            t.component->onValueChanged.Subscribe([target](bool on) { target->SetActive(on); });
    }
}

void ButtonLink::Start() {
    component = GetComponent<Button>();
    if (component) click_ = component->onClick.Subscribe([this] { Application::OpenURL(url); });
}

}  // namespace trephine
