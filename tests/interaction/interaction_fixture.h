// A fresh engine with a 1280x720 screen, a canvas with one button in its lower-left corner, and
// helpers that record the gestures an InputReceiver sends.
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "interaction/input_receiver.h"
#include "tests/support/engine_fixture.h"

namespace trephine::testing {

class InteractionTest : public EngineTest {
  protected:
    InteractionTest() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        SceneObject* canvasObject = CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>()->SetReferenceResolution({1280, 720});
        SceneObject* b = CreateObject("Button", canvasObject);
        b->AddComponent<RectTransform>()->SetFixed({0, 0}, {0, 0}, {200, 100}, {0, 0});
        button = b->AddComponent<Button>();
        button->targetGraphic = b->AddComponent<Image>();
    }

    // An InputReceiver whose gestures land in rotations, pinches and pans.
    InputReceiver* Receiver() {
        auto* r = CreateObject("InputReceiver")->AddComponent<InputReceiver>();
        subs += r->OnRotate.Subscribe([this](Vector2 d) { rotations.push_back(d); });
        subs += r->OnPinch.Subscribe([this](float z, float one) {
            pinches.push_back(z);
            EXPECT_EQ(one, 1.0f);
        });
        subs += r->OnPan.Subscribe([this](Vector2 d) { pans.push_back(d); });
        return r;
    }
    void ClearGestures() {
        rotations.clear();
        pinches.clear();
        pans.clear();
    }
    InputSimulator& sim() { return Input::Simulator(); }

    Button* button = nullptr;
    std::vector<Vector2> rotations, pans;
    std::vector<float> pinches;
    SubscriptionSet subs;
};

}  // namespace trephine::testing
