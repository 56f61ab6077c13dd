// The scenes of the aneurysm approach's lessons: the mental training (the hotspot, case and
// craniotomy steps on the 3D model), the dissection and clipping lessons it leads to, and the
// hybrid lesson on the aneurysm marker (the aneurysm AR module driven step by step).
//
// Objects for scripts and tests bear their components' field names: "Button_NextStep",
// "Button_PreviousStep", "Hotspot_<case>", "Case_<case>", "CraniotomyButton_<craniotomy>",
// "toggle_Angio", "toggleGhost" in the mental scene; "Button <craniotomy>", "Button<case>",
// "Toggle_Angio", "Toggle_Animation", "Toggle_Areas", "Toggle_Craniotomies", "Toggle_Lock",
// "Toggle_PanelCase", "Button_Next", "Button_Back", "Panel_ARHelp", "Panel_Mental", "Panel_Hybrid",
// "Text_CaseSelected", "Button_LessonNext", "Button_LessonBack" in the AR scene.
#pragma once

namespace trephine {

// The template of the aneurysm marker's model ("AR Aneurysm_Pterional").
inline constexpr const char* kAneurysmMarkerTemplate = "AR/AR Aneurysm_Pterional";

void RegisterAneurysmScenes();

}  // namespace trephine
