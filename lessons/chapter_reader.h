// Reads an authored training chapter (content/Training/Chapters/*.txt, described in
// content/README.md) into an ApproachData. Every error names the file, the line and the field.
#pragma once
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "lessons/training_records.h"

namespace trephine {

class ChapterError : public std::runtime_error {
  public:
    ChapterError(const std::string& file, int line, const std::string& field,
                 const std::string& what);
    std::string file, field;
    int line = 0;
};

// Parses one chapter file. Lessons take their ID from their place in their series; a lesson
// must name a scene of the training (IsTrainingScene). Throws ChapterError.
std::unique_ptr<ApproachData> ReadChapter(const std::string& text, const std::string& fileName);

// The scenes a lesson may open: every built scene, and the lesson scenes the training names that
// come with later work (their cards stay disabled until they are built).
bool IsTrainingScene(const std::string& sceneName);
bool IsSceneBuilt(const std::string& sceneName);
// Every lesson scene of the chapter not built yet, once each, in document order.
std::vector<std::string> PendingScenes(const ApproachData& chapter);

// The chapters of content/, read once on first use and kept for the run (the session's bookmark
// points into them). A chapter that fails to read is logged and left out; a lesson whose scene
// is not built yet keeps its card, not interactable.
namespace ChapterLibrary {
const std::vector<std::unique_ptr<ApproachData>>& All();
ApproachData* Find(const std::string& assetName);
// Forgets what was read (tests, content reloads); bookmarks into it must be cleared first.
void Reset();
}  // namespace ChapterLibrary

// Resource folder of the chapter files.
inline constexpr const char* kChapterFolder = "Training/Chapters";

}  // namespace trephine
