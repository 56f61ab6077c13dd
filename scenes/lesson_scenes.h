// The lesson scenes of the training chapters.
#pragma once

namespace trephine {

// Registers the manual (video) lesson scene and its templates (idempotent).
void RegisterLessonScenes();

}  // namespace trephine
