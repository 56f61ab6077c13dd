// The account manager's life as a long-lived service.
#include "account/server_manager.h"

namespace trephine {

void ServerManager::Awake() {
    ClaimInstance();
}

}  // namespace trephine
