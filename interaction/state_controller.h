// The interaction state machine: one place that says which interactions (rotate, pan, zoom, draw,
// gyroscope, deform) the scene's current mode allows.
//
// Screens announce modes as small numbers through IChangeState; a StateContainer next to each
// screen maps them to State types through its Hotspots; the scene's single StateController looks
// up the authored State of that type and raises one permission event per operation it lists.
// An operation a state does not list raises nothing, so that permission keeps its value.
//
// Index
//   State, PossibleOperation, Hotspot, Step   authored records
//   StateContainer                            number -> state type, per screen
//   StateController                           type -> permission events, one per scene
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class StateController;

// One authored mode and what it allows, in authored order.
struct PossibleOperation;
struct State {
    enum class Type {
        Standard = 0,
        Draw = 1,
        Interact = 2,
        AR = 3,
        Gyroscope = 4,
        Pause = 5,
        EndoScope = 6
    };
    Type type = Type::Standard;
    std::vector<PossibleOperation> PossibleOperations;
};

// A number a screen sends, and the state type it stands for.
struct Hotspot {
    State::Type type = State::Type::Standard;
    int key = 0;
};

// Sits on the object of a screen that fulfils IChangeState and translates its numbers.
class StateContainer : public Component {
  public:
    std::vector<Hotspot> Hotspots;
    Event<State::Type> CallStateChange;

    // Subscribes to the IChangeState on its own object, if there is one.
    void Awake() override;
    // Raises CallStateChange for every hotspot with that key, in list order.
    void OnChangeState(int value);

  private:
    Subscription source_;
};

class StateController : public Component {
  public:
    enum class Command {
        Rotating = 0,
        Panning = 1,
        Zooming = 2,
        Drawing = 3,
        Gyroscope = 4,
        Deform = 5
    };

    std::vector<State> PossibleStates;
    std::optional<State> currentState;  // the initial state (scene data), then the current one

    // Permission events; listeners: camera (rotate, pan, zoom), gyroscope, drawing notes and the
    // positioning step (draw), finger deformation (deform).
    Event<bool> CanRotate, CanPan, CanZoom, CanDraw, CanGyro, CanDeform;

    // Subscribes to every StateContainer in the scene, then applies the initial state once.
    void Start() override;
    // The first state of that type becomes current and is applied; a type with none changes
    // nothing.
    void ChangeState(State::Type type);
    void Apply(const State& state);
    Event<bool>& EventOf(Command command);

  private:
    SubscriptionSet containers_;
};

struct PossibleOperation {
    StateController::Command type = StateController::Command::Rotating;
    bool isAllowed = false;
};

// A plain step of the endoscopic mental overview: Open and Close show and hide its root.
struct Step {
    std::string name;
    int ID = 0;
    std::string description;
    int next = 0;
    int previous = 0;

    void SetRoot(SceneObject* value) { root = value; }
    void Open() const;
    void Close() const;

  private:
    Ref<SceneObject> root;
};

}  // namespace trephine
