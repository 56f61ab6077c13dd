// The floating "next" button of the animated lessons and the marker components of animation
// models. NextFrameButton follows, on screen, the hotspot the scene's controllers last announced
// through OnTimeStampChange, projected through the camera in use (the AR camera once the AR
// controller announces it). It stands beside the hotspot, never on it: on the side facing the
// middle of the 3D view, far enough that a disc of `hotspotRadius` around the hotspot stays
// uncovered, kept inside the camera's view and clear of the screen's panels, with a dotted leader
// from its edge to the hotspot. It shows only while there is a stage to play (a hotspot and the
// button interactable) and nothing drawn above it (a pop-up, an open menu) covers it.
// AnimationReferences puts a model's drillable part and drill effect on the render layers the
// drilling views select, and lists its 3D label anchors. FirstFrameButton only marks an object.
#pragma once
#include <vector>

#include "engine/event/event.h"
#include "engine/math/matrix.h"
#include "engine/routine/routine.h"
#include "engine/scene/object.h"

namespace trephine {

class ArController;
class Button;
class Camera;
class CanvasGroup;
class Image;
class RectTransform;
class SceneController;
class Text;

class NextFrameButton : public Component {
  public:
    // Fields
    std::vector<SceneController*> sceneControllers;  // every scene controller at start
    Ref<SceneObject> target;                         // the hotspot followed; none at first
    Camera* currentCamera = nullptr;                 // scene data, else the main camera
    ArController* arController = nullptr;            // scene data
    Image* image = nullptr;
    Button* button = nullptr;  // the scene's controller binds its press to its own next action

    // Presentation (scene data, all optional)
    std::vector<RectTransform*> keepClearOf;  // panels over the 3D view the button never covers
    float hotspotRadius = 0;                  // world units around the hotspot left uncovered
    SceneObject* leader = nullptr;            // its children (small images) are the leader's dots
    Text* label = nullptr;                    // the caption ShowStage writes

    static constexpr double kPlacedBlink = 0.1;
    static constexpr float kGap = 12;     // canvas units between the hotspot's disc and the button
    static constexpr float kMargin = 16;  // canvas units kept from the view's edges and the panels
    static constexpr float kLeaderEndGap = 6;  // canvas units the leader stops short of the hotspot

    // The AR model was placed: jump to the target, hide the picture for 0.1 s, then show it with
    // the button interactable. The AR controller's model-placed event is bound to this.
    void OnModelPlaced();
    // The caption for the stage a press plays: an arrow and "number/count" (count 0: no count).
    void ShowStage(int number, int count);

    // Where the button is now, screen pixels: its rect, and the point it points at (the hotspot's
    // screen point, or the screen origin without a hotspot).
    Rect screenRect() const { return placed_; }
    Vector2 pointedAt() const { return anchor_; }
    // The part of the screen it may stand in: the camera's view less the panels and the margin.
    Rect FreeView() const;
    // Shown (a stage to play and nothing drawn over it); hidden, it neither draws nor takes
    // presses.
    bool shown() const { return shown_; }

    void Start() override;
    void Update() override;

  private:
    void Follow();  // beside the target's screen point, or at the screen origin without one
    Rect Place(Vector2 anchor, float clearance, Vector2 size, const Rect& view);
    void PlaceLeader(const Rect& button, Vector2 anchor, float clearance, float pixelsPerUnit);
    float ClearanceOnScreen(SceneObject* hotspot, Vector2 anchor) const;
    bool CoveredByLaterUi(const Rect& button) const;
    void SetShown(bool shown);
    Routine Blink();

    SubscriptionSet subs_;
    CanvasGroup* group_ = nullptr;
    Vector2 side_{0, -1};  // the direction from the hotspot to the button, kept near the centre
    Vector2 anchor_{};
    Rect placed_{};
    bool shown_ = true;
};

class AnimationReferences : public Component {
  public:
    static constexpr int kDrillableLayer = 8;
    static constexpr int kDrillFxLayer = 9;

    SceneObject* DrillableObj = nullptr;
    SceneObject* DrillFXObj = nullptr;
    std::vector<SceneObject*> labels;  // anchors of the model's 3D labels

    void Start() override;
};

class FirstFrameButton : public Component {};

}  // namespace trephine
