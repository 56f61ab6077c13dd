// The account manager: the one long-lived component that owns the user's account state.
//
// So far it holds only its singleton behaviour (found in the loaded scenes or created as "Server",
// kept across scene loads, any later copy destroys its own object) and the current user, which the
// settings store's login saving reads. The web-service operations (login, fetching the user,
// registration, profile edits, preferences, news and banners, error feedback) and the fields they
// need (the client, `user`, `allPreferences`, the events) arrive with the account work.
#pragma once
#include "account/current_user.h"
#include "app/singleton.h"

namespace trephine {

class ServerManager : public SingletonComponent<ServerManager> {
  public:
    static constexpr const char* kCreatedObjectName = "Server";

    CurrentUser currentUser;  // the user as the app knows it, online or offline

    void Awake() override;
};

}  // namespace trephine
