// The start scene, the dashboard and the service templates every scene may copy.
#pragma once

namespace trephine {

void RegisterServiceTemplates();  // "Services/Savings Manager", "Services/Server", "Services/DataService"
void RegisterStartScene();        // "NS_Start": only the StartingScene
void RegisterDashboardScene();    // "NS_Dashboard"

}  // namespace trephine
