// The contract of the three long-lived services (catalog and session, settings store, account
// manager): one class-wide instance, found in the loaded scenes or created on first use, kept
// across scene loads; any later copy destroys its own scene object.
#pragma once
#include <string>

#include "engine/scene/scene.h"

namespace trephine {

inline constexpr const char* kDefaultObjectName = "New Object";

template <typename T> class SingletonComponent : public Component {
public:
    // The instance: a loaded one, else a new object named T::kCreatedObjectName (when T has one)
    // holding a fresh component. Never null.
    static T& Instance() {
        if (!instance) instance = FindObjectOfType<T>();
        if (!instance) {
            SceneObject* o = CreateObject(CreatedName());
            T* created = o->AddComponent<T>();  // its Awake claims the instance
            instance = created;
            KeepAcrossLoads(o);
        }
        return *instance.get();
    }
    static T* Existing() { return instance.get(); }

protected:
    // Called from Awake: true when this component is (now) the instance; false for a duplicate,
    // whose scene object is then destroyed.
    bool ClaimInstance() {
        T* self = static_cast<T*>(this);
        if (!instance) {
            instance = self;
            KeepAcrossLoads(&object());
            return true;
        }
        if (instance.get() == self) return true;
        Destroy(&object());
        return false;
    }

private:
    static std::string CreatedName() {
        if constexpr (requires { T::kCreatedObjectName; }) return T::kCreatedObjectName;
        else return kDefaultObjectName;
    }
    // A Ref, not a raw pointer: it reads as empty once the service's object is gone (a new engine
    // in tests), so the accessor never hands back a dead service.
    static inline Ref<T> instance;
};

}  // namespace trephine
