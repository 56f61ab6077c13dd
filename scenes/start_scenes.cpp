/*
 * Registers the service templates, the start scene and the dashboard scene. The scene builders are
 * lambdas that capture nothing and look templates up when they run, so a template only has to be
 * registered before the dashboard is built. That builder creates widgets itself or through the
 * section and account builders and stores pointers to them in NS_Dashboard; the order of the
 * canvas's children decides what covers what.
 */
#include "scenes/start_scenes.h"

#include "account/login.h"
#include "account/server_manager.h"
#include "app/scene_names.h"
#include "app/start_components.h"
#include "catalog/data_service.h"
#include "catalog/savings_controller.h"
#include "dashboard/ns_dashboard.h"
#include "engine/scene/scene.h"
#include "scenes/account_panels.h"
#include "scenes/dashboard_scene.h"
#include "scenes/shell_templates.h"
#include "scenes/training_scenes.h"
#include "scenes/ui_builder.h"
#include "ui/pop_ups.h"

namespace trephine {

void RegisterServiceTemplates() {
    auto& r = Registry::Get();
    // The dashboard builder finds this template and "Services/Server" by the same literal strings,
    // so a rename has to be made in both places.
    r.RegisterTemplate("Services/Savings Manager",
                       [](SceneObject& root) { root.AddComponent<SavingsController>(); });
    r.RegisterTemplate("Services/Server",
                       [](SceneObject& root) { root.AddComponent<ServerManager>(); });
    r.RegisterTemplate("Services/DataService",
                       [](SceneObject& root) { root.AddComponent<DataService>(); });
}

void RegisterStartScene() {
    Registry::Get().RegisterScene(SceneNames::Start, [](Scene&) {
        CreateObject("StartingScene")->AddComponent<StartingScene>();
    });
}

void RegisterDashboardScene() {
    RegisterAccountTemplates();
    RegisterDashboardTemplates();
    RegisterTrainingTemplates();
    Registry::Get().RegisterScene(SceneNames::Dashboard, [](Scene&) {
        auto& r = Registry::Get();
        auto* creator = CreateObject("SingletonCreator")->AddComponent<SingletonCreator>();
        creator->savingsTemplate = r.FindTemplate("Services/Savings Manager");
        creator->serverTemplate = r.FindTemplate("Services/Server");
        CreateObject("SingletonStarter")->AddComponent<SingletonStarter>();
        auto* platform = CreateObject("PlatformController")->AddComponent<PlatformController>();

        using namespace ui_build;
        SceneObject* canvas = MakeCanvas("Canvas");
        AddImage(&MakeRect(canvas, "Background")->object(), Color{0.06f, 0.09f, 0.14f, 1});
        Image* topMenu =
            MakePanel(canvas, "TopMenu", {0.5f, 1}, {0, -60}, {1920, 120}, palette::Panel);
        // Anchored to both top corners, the bar is as wide as the canvas plus the size delta's x.
        // The 1920 given to MakePanel would then be added on top, making 3840 on a 1920 canvas, so
        // x becomes 0 and only the height of 120 stays.
        topMenu->rectTransform()->SetAnchors({0, 1}, {1, 1});
        topMenu->rectTransform()->SetSizeDelta({0, 120});
        platform->topMenu = topMenu->rectTransform();
        MakeText(&topMenu->object(), "Text_Title", "<b>TREPHINE</b>  Neurosurgery training",
                 {0, 0.5f}, {420, 0}, {800, 80}, 44, TextAnchor::MiddleLeft);
        auto* dashboard = CreateObject("NS_Dashboard")->AddComponent<NS_Dashboard>();
        dashboard->currentUser_name = MakeText(canvas, "currentUser_name", "Welcome", {0, 1},
                                               {680, -180}, {1240, 80}, 50, TextAnchor::MiddleLeft);
        BuildDashboardSections(canvas, dashboard);
        Login* login = BuildAccountPanels(canvas, &topMenu->object());
        // Both this field and topMenu below become null when BuildAccountPanels returns no Login.
        dashboard->panel_Login = login ? login->LoginParent : nullptr;
        dashboard->topMenu = login ? login->topMenu : nullptr;
        // Found by name under the canvas, so the button must exist by now; without it the field
        // keeps the value it had.
        if (SceneObject* forgot = canvas->FindDescendant("Button_ForgotPassword"))
            dashboard->Button_ForgotPassword = forgot->GetComponent<Button>();
        dashboard->Button_Website = MakeButton(&topMenu->object(), "Button_Website", "Website",
                                               {1, 0.5f}, {-620, 0}, {340, 70});
        // Over the sign-in panel: an opened chapter covers the whole dashboard.
        BuildChapterScreen(canvas, dashboard);
        // After the account panels, whose connection pop-up takes the first pop-up panel it
        // finds for its own.
        AddNotBuiltNotice(canvas);

        // Added after the other canvas children, so it lies over them. The holder is stretched
        // because the panel's shade only stretches as far as its parent.
        SceneObject* disclaimer = CreateObject("Disclaimer", canvas);
        disclaimer->AddComponent<RectTransform>()->Stretch();
        disclaimer->AddComponent<PopUpDisclaimer>()->template_ =
            r.FindTemplate(ShellTemplates::DisclaimerPanel);
    });
}

}  // namespace trephine
