// Scene names the system loads by itself; every other target comes from the scene data.
#pragma once

namespace trephine::SceneNames {
inline constexpr const char* Start = "NS_Start";
inline constexpr const char* Dashboard = "NS_Dashboard";
inline constexpr const char* CraniotomyStep01 = "NS_Craniotomies_Step01";
inline constexpr const char* Poster = "NS_Poster";
inline constexpr const char* OneMarker = "NS_Palomir 1 Marker";
inline constexpr const char* BoxAR = "NS_BoxAR";
inline constexpr const char* Sutures = "NS_Sutures";
inline constexpr const char* Quiz = "Quiz";
inline constexpr const char* AneurysmStep04 = "NS_Aneurysm_Step04";
inline constexpr const char* AneurysmStep05 = "NS_Aneurysm_Step05";
inline constexpr const char* TnsStep01 = "TNS_Step01";
inline constexpr const char* TnsStep02 = "TNS_Step02";
inline constexpr const char* TnsHybrid = "NS_TNS Hybrid";
inline constexpr const char* AneurysmArTraining = "NS_Aneurysm AR Training";
inline constexpr const char* AneurysmManualTraining = "NS Aneurysm ManualTraining";
// Never loaded by code: the orbit camera compares the active scene's name with it.
inline constexpr const char* AneurysmMentalTraining = "NS Aneurysm Mental Training";
}  // namespace trephine::SceneNames
