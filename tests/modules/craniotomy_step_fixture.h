// Small scenes for the craniotomy step tests: named head objects with mesh renderers, widgets, a
// stand-in for the module screen (collects the records offered and presses them the way the
// screen does: store in the session, then hand the record to the step), and catalog records.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "catalog/data_service.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "tests/support/engine_fixture.h"

namespace trephine::testing {

inline SceneObject* MeshChild(SceneObject* parent, const std::string& name) {
    SceneObject* o = CreateObject(name, parent);
    o->AddComponent<MeshRenderer>();
    return o;
}

// The craniotomy's key as the scene objects carry it: the name without blanks.
inline std::string Key(const std::string& name) {
    std::string k;
    for (char c : name)
        if (c != ' ') k += c;
    return k;
}

inline bool RendererOn(SceneObject* o) {
    auto* r = o ? o->GetComponent<MeshRenderer>() : nullptr;
    return r && r->enabled();
}

// A widget inside its own container, as the steps show and hide containers.
template <typename W>
W* Widget(const std::string& name) {
    SceneObject* container = CreateObject(name + "_Container");
    return CreateObject(name, container)->AddComponent<W>();
}

inline bool ContainerShown(Component* widget) {
    return widget->object().parent()->activeSelf();
}

// Records what a step offers; Press stores the record and returns it for the step's handler.
struct ModuleScreenStandIn {
    std::vector<DataType*> offered;
    Subscription sub;

    template <typename Step>
    void Listen(Step* step) {
        sub = step->OnButtonCreation.Subscribe([this](DataType* r) { offered.push_back(r); });
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (DataType* r : offered) out.push_back(r->name);
        return out;
    }
    DataType* Press(const std::string& name) const {
        for (DataType* r : offered)
            if (r->name == name) {
                DataService::Instance().SaveUserSelection(r);
                return r;
            }
        ADD_FAILURE() << "no button for " << name;
        return nullptr;
    }
};

// A craniotomy record added to the loaded catalog (the service keeps it).
inline Craniotomy* AddCraniotomy(const std::string& name, int id = 100) {
    auto record = std::make_unique<Craniotomy>();
    record->genre = DataType::Genre::Craniotomy;
    record->ID = id;
    record->name = name;
    record->description = "About " + name;
    record->positioning = "Supine";
    Craniotomy* raw = record.get();
    DataService::Instance().Craniotomies.push_back(std::move(record));
    return raw;
}

inline void SetSide(bool left) {
    DataService::Instance().currentSession.currentCraniotomySide =
        left ? Session::CraniotomySide::Left : Session::CraniotomySide::Right;
}

inline void UseCraniotomy(const std::string& name) {
    auto& data = DataService::Instance();
    data.currentSession.Craniotomy = data.GetSpecificType(name, DataType::Genre::Craniotomy);
    ASSERT_NE(data.currentSession.Craniotomy, nullptr) << name;
}

// Captures OnSetCameraRot.
struct CameraRotations {
    struct Call {
        Vector3 rotation;
        float duration, delay;
    };
    std::vector<Call> calls;
    Subscription sub;
    template <typename Step>
    void Listen(Step* step) {
        sub = step->OnSetCameraRot.Subscribe([this](Vector3 r, float d, float w) {
            calls.push_back({r, d, w});
        });
    }
};

}  // namespace trephine::testing
