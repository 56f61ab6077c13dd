// The pop-up framework: a pop-up is an authored panel (text, confirm and close buttons) copied
// once into the scene and then shown or hidden. PopUpBehaviour is the base of every pop-up;
// PopUpHotspot opens one when an IPopUp on its object asks; LoadingFade is the loading screen
// that covers scene changes, and CloseButton hides a panel.
#pragma once
#include <functional>
#include <string>

#include "app/contracts.h"
#include "engine/event/event.h"
#include "engine/routine/routine.h"
#include "engine/scene/scene.h"

namespace trephine {

class Image;
class Text;
class Button;
class Toggle;

// The parts of a shown pop-up panel.
class PopUpReferences : public Component {
public:
    Image* icon = nullptr;
    Text* txt = nullptr;
    Button* Button_Close = nullptr;
    Button* Button_Yes = nullptr;
};

// The disclaimer's panel adds the check box and the link to the terms of use.
class DisclaimerReference : public PopUpReferences {
public:
    Toggle* toggle = nullptr;
    Button* linkToDisclaimerURL = nullptr;
};

class PopUpBehaviour : public Component {
public:
    // `template` in the authored data; a C++ keyword, hence the underscore.
    const ObjectTemplate* template_ = nullptr;
    PopUpReferences* references = nullptr;
    SceneObject* spawnedModel = nullptr;

    virtual PopUpReferences* GetData();  // the references component of the copy
    virtual void Execute() = 0;           // fill and show the pop-up
    virtual void LoadSpecificScene(const std::string& scene);

    // The name a copy bears: the pop-up component's class name.
    virtual const char* CopyName() const = 0;

protected:
    // Makes the hidden copy once (under the scene's canvas) and takes its references.
    SceneObject* EnsureCopy();
    // The copy, the text and both buttons exist: what every pop-up but the disclaimer requires.
    bool HasParts() const;
    void Show();
    void Hide();
    // Binds the copy's buttons, replacing what a previous Execute bound.
    void BindYes(std::function<void()> action);
    void BindClose(std::function<void()> action);
    void SetText(const std::string& text);

private:
    Subscription yes_, close_;
};

// Opens the pop-up of `behaviour` whenever an IPopUp on this object raises OnPopUp.
class PopUpHotspot : public Component {
public:
    PopUpBehaviour* behaviour = nullptr;
    void Awake() override;

private:
    SubscriptionSet subs_;
};

// A button on the same object raises OnPopUp: bound when created (PopUpButton) or when it starts
// (PopUpComponent).
class PopUpButton : public Component, public IPopUp {
public:
    void Awake() override;

private:
    Subscription click_;
};

class PopUpComponent : public Component, public IPopUp {
public:
    void Start() override;

private:
    Subscription click_;
};

// The loading screen.
class LoadingFade : public Component {
public:
    Image* Image_BG = nullptr;
    Image* Image_Logo = nullptr;

    void FadeIn();   // background from clear to opaque, logo grows from nothing, 0.75 s
    void FadeOut();  // logo gone, background fades after 0.5 s, the screen is gone 1.1 s after

private:
    Routine FadeOutRoutine();
    void SetBackgroundAlpha(float a);
};

// Pressing the button hides toClose and raises OnEditClose.
class CloseButton : public Component {
public:
    SceneObject* toClose = nullptr;
    Button* button = nullptr;
    Event<> OnEditClose;
    void Start() override;

private:
    Subscription click_;
};

}  // namespace trephine
