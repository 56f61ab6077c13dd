// The start scene, the dashboard and the service templates every scene may copy.
#pragma once

namespace trephine {

void RegisterServiceTemplates();  // "Services/SavingsController", "Services/ServerManager", "Services/DataService"
void RegisterStartScene();        // "NS_Start": only the StartingScene
void RegisterDashboardScene();    // "NS_Dashboard"
// "NS_Craniotomies_Step01" as the module shell: catalog hotspot, scene loader, exit confirmation.
void RegisterCraniotomyShellScene();

}  // namespace trephine
