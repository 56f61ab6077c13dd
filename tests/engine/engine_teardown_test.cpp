// Tearing an engine down: every object that was kept across loads is destroyed, however many.
#include <gtest/gtest.h>

#include "engine/core/engine.h"

using namespace trephine;

namespace {

struct Counted : Component {
    int* destroyed = nullptr;
    void OnDestroy() override { ++*destroyed; }
};

TEST(EngineTeardown, DestroysEveryPersistentRoot) {
    int destroyed = 0;
    {
        Engine engine;
        for (const char* name : {"Savings Manager", "Server", "DataService"}) {
            SceneObject* o = CreateObject(name);
            o->AddComponent<Counted>()->destroyed = &destroyed;
            KeepAcrossLoads(o);
        }
        engine.RunFrames(1);
    }
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
