// The home scene's controller: greets the user, hides the login panel when the user is signed in,
// opens the modules, AR experiences and training chapters, the maker's pages and the support mail.
// MenuNavigator switches the dashboard's sections with toggles; ButtonLink opens a web address.
#pragma once
#include <string>
#include <vector>

#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

namespace trephine {

class Button;
class Dropdown;
class Image;
class ApproachData;
class Login;
class OverviewSceneReference;
class ScrollRect;
class Text;
class Toggle;

class NS_Dashboard : public Component {
  public:
    // Scene references; a missing optional one is skipped.
    Button* Button_NS_Craniotomies = nullptr;
    Button* Button_PosterAr = nullptr;
    Button* Button_BoxAr = nullptr;
    Button* Button_PalomirOneMarker = nullptr;  // optional
    Button* Button_Sutures = nullptr;           // optional, opens the suture pad
    Button* Button_Test = nullptr;              // optional, shows testCanvas
    SceneObject* testCanvas = nullptr;
    SceneObject* panel_Login = nullptr;
    Text* currentUser_name = nullptr;
    const ObjectTemplate* loadingOverlay = nullptr;  // optional loading cover, faded out at start
    Button* Button_ForgotPassword = nullptr;
    Button* Button_Website = nullptr;
    Dropdown* topMenu = nullptr;
    ScrollRect* NewsPanelScrollRect = nullptr;
    Image* NewsPanelShadow = nullptr;
    std::vector<OverviewSceneReference*> overviewReference;  // the approach buttons

    // The approach panel opens the chapter it is given.
    Event<ApproachData*> OnApproachPressed;

    Login* login = nullptr;  // run time: the login screen found in the scene

    static constexpr double kStartDelay = 0.5;   // other components subscribe first
    static constexpr double kShadowDelay = 5.0;  // the news shadow stays hidden this long

    void Start() override;
    void Update() override;
    void SetWelcomeName();

  private:
    Routine StartRoutine_();
    void Bind(Button* button, std::function<void()> action);
    // Opens a module's first scene, or says that it comes with a later version.
    static void OpenScene(const char* scene);
    SubscriptionSet subs_;
};

// Each toggle shows its target while on and hides it while off.
class MenuNavigator : public Component {
  public:
    struct DashboardToggle {
        Toggle* component = nullptr;
        SceneObject* target = nullptr;
    };
    std::vector<DashboardToggle> menuToggles;
    void Start() override;

  private:
    SubscriptionSet subs_;
};

// A button that opens a web address in the system browser.
class ButtonLink : public Component {
  public:
    std::string url;
    Button* component = nullptr;
    void Start() override;

  private:
    Subscription click_;
};

}  // namespace trephine
