// Scene data of the dashboard: its sections (training chapters, modules, AR experiences) and the
// news column with its item templates. The chapter screen (training_scenes.h) goes over them.
#pragma once

namespace trephine {

class NS_Dashboard;
class SceneObject;

namespace DashboardTemplates {
inline constexpr const char* NewsItem = "Dashboard/NewsItem";
inline constexpr const char* BannerItem = "Dashboard/BannerItem";
inline constexpr const char* NewsWait = "Dashboard/NewsWait";
inline constexpr const char* NewsOffline = "Dashboard/NewsOffline";
inline constexpr const char* NewsFooter = "Dashboard/NewsFooter";
}  // namespace DashboardTemplates

void RegisterDashboardTemplates();
// The sections and the news column, on the dashboard's canvas.
void BuildDashboardSections(SceneObject* canvas, NS_Dashboard* dashboard);

}  // namespace trephine
