// A button that opens a scene by name (scene data sets the name): the dashboard's way into a
// module before its own controller takes the button over.
#pragma once
#include <string>

#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class SceneLinkButton : public Component {
public:
    std::string sceneToLoad;
    void Start() override;

private:
    Subscription click_;
};

}  // namespace trephine
