// Mode numbers to state types to permission events.
#include "interaction/state_controller.h"

#include "engine/scene/scene.h"

namespace trephine {

void StateContainer::Awake() {
    if (auto* screen = object().GetComponent<IChangeState>())
        source_ = screen->OnChangeState.Subscribe([this](int value) { OnChangeState(value); });
}

void StateContainer::OnChangeState(int value) {
    for (const Hotspot& h : Hotspots)
        if (h.key == value) CallStateChange.Raise(h.type);
}

// The containers are subscribed before the initial state is applied; without an initial state no
// permission is raised until a container reports a change.
void StateController::Start() {
    for (StateContainer* container : FindObjectsOfType<StateContainer>(true))
        containers_ +=
            container->CallStateChange.Subscribe([this](State::Type type) { ChangeState(type); });
    if (currentState) Apply(*currentState);
}

void StateController::ChangeState(State::Type type) {
    for (const State& state : PossibleStates) {
        if (state.type != type) continue;
        // This is a copy of the authored state. Announcing the current type again is not filtered
        // out, so its events are raised once more.
        currentState = state;
        Apply(*currentState);
        return;
    }
}

// Raised in authored order, so if an operation is listed twice, the later value is the last one
// listeners hear.
void StateController::Apply(const State& state) {
    for (const PossibleOperation& op : state.PossibleOperations)
        EventOf(op.type).Raise(op.isAllowed);
}

Event<bool>& StateController::EventOf(Command command) {
    switch (command) {
        case Command::Rotating:
            return CanRotate;
        case Command::Panning:
            return CanPan;
        case Command::Zooming:
            return CanZoom;
        case Command::Drawing:
            return CanDraw;
        case Command::Gyroscope:
            return CanGyro;
        // Leaves the switch for the return below it, which gives every path a valid reference.
        case Command::Deform:
            break;
    }
    return CanDeform;
}

// Does nothing while no root is set.
void Step::Open() const {
    if (auto* r = root.get()) r->SetActive(true);
}

void Step::Close() const {
    if (auto* r = root.get()) r->SetActive(false);
}

}  // namespace trephine
