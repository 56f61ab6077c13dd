// Scene data: registers one builder per scene name and the object templates the scenes use.
#pragma once

namespace trephine {

// Registers every scene builder and object template with the engine's registry (idempotent).
void RegisterAllScenes();

}  // namespace trephine
