// The debug overlay: shows the lines other components publish for developers, and watches whether
// the device can reach the internet so that the account screens can lock or unlock themselves.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class Text;

class DebugController : public Component {
  public:
    // How a published line meets the text already shown.
    enum class Mode { Suppletive = 0, Additive = 1 };

    // The setting that shows the lines (the command line's --debug); without it they are kept in
    // debugTexT but it stays hidden, so users never see developer lines.
    static constexpr const char* kShowSetting = "debugOverlay";
    static bool ShowsLines();

    // Fields
    Text* debugTexT = nullptr;          // where lines are kept; without it they are dropped
    bool lastConnectionStatus = false;  // reachability as last reported
    Event<bool> OnConnectionStatus;     // raised once when access returns, every frame without it

    // True when the platform reports any internet reachability (carrier data or local network).
    bool CheckForConnection() const;

    void Start() override;
    void Update() override;

  private:
    void ShowLine(const std::string& line, Mode mode);
    SubscriptionSet publishers_;
};

// What components that publish debug lines fulfil.
class IDebug {
  public:
    virtual ~IDebug() = default;
    Event<const std::string&, DebugController::Mode> OnDebugUpdate;
};

}  // namespace trephine
