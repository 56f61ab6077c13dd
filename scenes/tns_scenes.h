// Scene data of the transsphenoidal module: the mental steps ("TNS_Step01": the anatomy and the
// corridor, one step panel per lesson), the endoscope step ("TNS_Step02": the recorded approach
// under its slider with the second camera, the endoscope mode, AR and drawing, and the lessons'
// step windows), and the box lesson ("NS_TNS Hybrid": the training box with its transsphenoidal
// model and the lesson's guide).
//
// Objects for scripts and tests, besides the module screen's: "Toggle_Camera", "Toggle_Pause",
// "Toggle_Endoscope", "Button_EnterDraw", "Button_ExitDraw", "Slider_Animation",
// "button_nextFrame" (the floating button), "Text_TimeMarkers", "Text_Title", "EndoscopePicture",
// "EndoscopeCamera", "Panel_Endoscope" (Panel_Root), "InputZone", "slider_depth", "bar",
// "Button_Next", "Button_Back", "Button_Finish"; in the mental steps "Button_NextStep",
// "Button_PreviousStep", "Step_Anatomy", "Step_Corridor", "swap1", "swap2"; in the box lesson
// "TNSBotAr", "Panel_Lesson", "Button_Back", "Button_Next", "Button_Finish".
#pragma once

namespace trephine {

// The settings key of the optic the endoscope camera looks through: 0 or 30 (degrees).
inline constexpr const char* kEndoscopeOpticSetting = "endoscopeOptic";

void RegisterTnsScenes();

}  // namespace trephine
