// The one-event contracts components fulfil so that others can listen without knowing their
// class. Each holds its event; an implementer raises it.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/math/color.h"

namespace trephine {

class SceneObject;

class IPopUp {
public:
    virtual ~IPopUp() = default;
    Event<> OnPopUp;
};

class IChangeState {
public:
    virtual ~IChangeState() = default;
    Event<int> OnChangeState;  // interaction state index
};

class IChangeText {
public:
    virtual ~IChangeText() = default;
    Event<const std::string&> OnTextChanged;
};

class IPressButton {
public:
    virtual ~IPressButton() = default;
    Event<SceneObject*, Color> OnButtonPressed;
};

class IGoNext {
public:
    virtual ~IGoNext() = default;
    Event<> OnStepCompleted;
};

class IOpenHints {
public:
    virtual ~IOpenHints() = default;
    Event<> OnHintsRequested;
};

}  // namespace trephine
