// The poster screen: three exclusive view toggles (labels, 3D mesh, veins overlay) for the model
// on the poster, the help shown until a first image is seen, and the menu (credits,
// bibliography, the support mail, back to the dashboard).
//
//   a model shown    the icons shown, the help hidden, the previous model's object hidden, the
//                    current view applied to the new model, OnMeshToggled raised
//   a view toggle    its view shown and the two others hidden, their toggles set off silently,
//                    OnMeshToggled raised; turning the active view's own toggle off turns it
//                    back on silently, so one view is always selected
//   the menu         0 credits, 1 bibliography, 2 a mail to the support address (a setting),
//                    3 the AR session reset and "NS_Dashboard" loaded; then back to its last,
//                    neutral entry
// Nothing happens while no model with an ARImageReference is shown.
#pragma once
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class ARImageReference;
class ArSession;
class Button;
class Dropdown;
class PosterImageTracking;
class Text;
class Toggle;

class Image_UiController : public Component {
  public:
    enum class PosterState { Labels = 0, Mesh = 1, Overlay = 2 };
    // The menu's entries; the last one (after Dashboard) is neutral.
    enum MenuEntry { Credits = 0, Bibliography = 1, Support = 2, Dashboard = 3 };

    // Scene data
    PosterImageTracking* imageTracking = nullptr;
    ArSession* arSession = nullptr;
    Toggle* toShowLabel = nullptr;
    Toggle* toShowVeinsOverlay = nullptr;
    Toggle* toShowMesh = nullptr;
    Dropdown* HamburgerMenu = nullptr;
    SceneObject* panel_Bibliography = nullptr;
    SceneObject* panel_Credits = nullptr;
    Button* Button_CloseBibliography = nullptr;
    Button* Button_CloseCredits = nullptr;
    SceneObject* Panel_ARHelp = nullptr;
    SceneObject* Panel_Icons = nullptr;
    Text* Debug_Name = nullptr;  // not used
    // Run time
    ARImageReference* reference = nullptr;  // of the model shown
    SceneObject* currentTarget = nullptr;
    SceneObject* debugReference = nullptr;  // what the debug key announces
    PosterState currentState = PosterState::Labels;

    Event<> OnMeshToggled;

    void SetLabelView(bool newValue);
    void SetMeshView(bool newValue);
    void SetOverlayView(bool newValue);
    void SetCurrentState();  // the current view again, as if its toggle had been turned on

    void Start() override;

  private:
    void ModelShown(SceneObject* model);
    void MenuChosen(int entry);
    // Shows `view` of the reference's three, sets the two other toggles off silently and keeps
    // `own` on.
    void Show(PosterState state, Toggle* own, bool newValue);
    SubscriptionSet subs_;
};

}  // namespace trephine
