// The "Quiz" scene: the revision quiz's start panel, question panel, progress and counts, results
// and top menu, over one question file of content/Quizzes/XML/.
#pragma once

namespace trephine {

// The question file the scene opens outside a lesson.
inline constexpr const char* kDefaultQuizFile = "Quiz_Craniotomies";
// Questions in one session of the scene.
inline constexpr int kQuizSessionLength = 10;

void RegisterQuizScene();

}  // namespace trephine
