// What the app does while the device cannot reach the internet: a notice covering a screen, the
// login panel's account buttons locked, and two pop-ups (connection problems; the quiz needs the
// internet). Online means any reachability the platform reports, not that the service answers.
#pragma once
#include "engine/event/event.h"
#include "ui/pop_up.h"

namespace trephine {

class Button;
class Text;

// Shows `root` exactly while the device is offline, checked every frame; `close` reloads the
// dashboard.
class CheckForConnection : public Component {
  public:
    SceneObject* root = nullptr;
    Button* close = nullptr;

    void Start() override;
    void Update() override;

  private:
    Subscription close_;
};

// While offline: writes the missing-connection line (unless the text already says something)
// and locks the account buttons, for the rest of the scene's life.
class ConnectionController : public Component {
  public:
    Button* createAccount = nullptr;
    Button* login = nullptr;
    Button* forgotPass = nullptr;
    Text* connectionText = nullptr;

    static constexpr const char* kMissingConnection = "Missing internet connection";

    void Update() override;
};

class PopUpConnectionLost : public PopUpBehaviour {
  public:
    static constexpr const char* kText =
        "Problems with your internet connection have been detected. Make sure you have enabled "
        "your "
        "Wi-Fi or cellular data and try again.";

    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpConnectionLost"; }
};

class PopUpNoWifi : public PopUpBehaviour {
  public:
    static constexpr const char* kText =
        "To access Quiz, an Internet connection is required. Make sure you are connected to a "
        "Wi-fi "
        "network to limit data consumption. Please confirm to continue or cancel to go back.";

    void Start() override;
    void Execute() override;
    const char* CopyName() const override { return "PopUpNoWifi"; }
};

}  // namespace trephine
