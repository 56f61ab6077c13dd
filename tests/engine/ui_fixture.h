// A fresh engine with a 1280x720 screen, a canvas scaled from 1920x1080, and helpers that make
// widgets and drive the pointer through the input simulator.
#pragma once
#include <gtest/gtest.h>

#include "engine/input/input.h"
#include "engine/scene/scene.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "tests/support/engine_fixture.h"

namespace trephine::testing {

class UiTest : public EngineTest {
  protected:
    UiTest() {
        engine->application().screenWidth = 1280;
        engine->application().screenHeight = 720;
        canvasObject = CreateObject("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvas = canvasObject->AddComponent<Canvas>();
        canvas->SetReferenceResolution({1920, 1080});
    }

    // A child with a fixed rect: lower-left corner and size in canvas units (1920x1080 space).
    SceneObject* Box(const std::string& name, SceneObject* parent, Rect r) {
        auto* o = CreateObject(name, parent ? parent : canvasObject);
        o->AddComponent<RectTransform>()->SetFixed({0, 0}, {r.x, r.y}, {r.width, r.height}, {0, 0});
        return o;
    }
    template <typename W>
    W* Widget(const std::string& name, Rect r, SceneObject* parent = nullptr) {
        auto* o = Box(name, parent, r);
        auto* img = o->AddComponent<Image>();
        auto* w = o->AddComponent<W>();
        if constexpr (std::is_base_of_v<Selectable, W>) w->targetGraphic = img;
        return w;
    }

    InputSimulator& sim() { return Input::Simulator(); }
    EventSystem& events() { return EventSystem::current(); }
    static Vector2 Center(Component* c) { return c->GetComponent<RectTransform>()->screenCenter(); }

    void Click(Vector2 p) {
        sim().MoveMouse(p);
        sim().PressMouseButton(0);
        sim().ReleaseMouseButton(0);
        Frames(2);
    }
    void Click(Component* c) { Click(Center(c)); }
    // One finger from a to b in `steps` frames, lifted at b.
    void Swipe(int finger, Vector2 a, Vector2 b, int steps = 5) {
        sim().BeginTouch(finger, a);
        Frames(1);
        for (int i = 1; i <= steps; ++i) {
            sim().MoveTouch(finger, a + (b - a) * (static_cast<float>(i) / steps));
            Frames(1);
        }
        sim().EndTouch(finger);
        Frames(1);
    }

    SceneObject* canvasObject = nullptr;
    Canvas* canvas = nullptr;
};

}  // namespace trephine::testing
