// The desktop's keyring for the installation secret: the Secret Service (GNOME Keyring, KWallet,
// KeePassXC) through libsecret.
#pragma once
#include <chrono>
#include <memory>
#include <string>

#include "engine/platform/installation_secret.h"

namespace trephine::desktop {

// Each call gives up after `timeout` (the keyring may be locked behind a prompt, or its D-Bus
// peer may hang) and answers Unavailable; so does every call when the session has no bus
// (no DBUS_SESSION_BUS_ADDRESS: a headless run), without trying to reach or start one. An
// Unavailable keyring is not asked again in this run; a found secret is remembered.
class SecretServiceKeyring : public SecretKeyring {
  public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{2000};

    explicit SecretServiceKeyring(std::chrono::milliseconds timeout = kDefaultTimeout);
    ~SecretServiceKeyring() override;

    std::string name() const override { return "the Secret Service"; }
    Answer Lookup(std::string& text) override;
    bool Store(const std::string& text) override;

  private:
    std::chrono::milliseconds timeout_;
    bool unavailable_ = false;
    std::string found_;
};

std::shared_ptr<SecretKeyring> MakeSecretServiceKeyring();

}  // namespace trephine::desktop
