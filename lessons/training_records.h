// The training chapters: one chapter (an approach) holds three ordered series of lessons, done in
// this order: mental training (3D lessons), hybrid training (3D model with the training box in AR)
// and manual training (video lessons). The records are authored content read from content/ once
// and kept for the whole run, so the session's bookmark can point at them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "catalog/session.h"

namespace trephine {

class SceneObject;
class Toggle;

// Texts filed under one key (an aneurysm or a craniotomy name).
struct TextStructure {
    std::string name;
    std::vector<std::string> descriptions;
};

struct Hint {
    std::string title;
    std::string sponsor;  // picture name; empty: no sponsor
    std::string sponsorName;
    std::vector<TextStructure> possibleDescriptions;
    std::vector<TextStructure> possibleTips;
};

// A lesson of a series; its kind decides what its card opens.
class OverviewLesson {
  public:
    virtual ~OverviewLesson() = default;

    std::string assetName;  // the authored record's own name ("Aneurysm_Mental_01")
    bool buttonInteractable = true;
    std::string coverImage;
    std::string typeImage;
    std::string whiteTypeImage;
    std::string trainingType;  // "Mental Training", "Hybrid Training" or "Manual Training"
    std::string title;
    std::string chapterDescription;
    std::string subtitle;
    std::string quizFilename;
    int ID = 0;
    Hint hint;
    std::string sceneToLoad;
};

// A mental-training lesson: a 3D lesson scene started on a catalog craniotomy.
class LessonSceneLoader : public OverviewLesson {
  public:
    std::string craniotomy;
};

// A manual-training lesson: a video clip played in the manual lesson scene.
class LessonVideoPlayer : public OverviewLesson {
  public:
    bool isLastManualLesson = false;
    std::string clip;
};

// A hybrid-training lesson: a 3D lesson seen over the training box, in a preset AR view.
class LessonHybridSceneLoader : public OverviewLesson {
  public:
    std::string craniotomy;
    Session::ArView type = Session::ArView::Null;
};

class ApproachData {
  public:
    using Series = std::vector<std::unique_ptr<OverviewLesson>>;

    std::string
        assetName;  // "Aneurysm Approach", "TNS Approach": the "tns"/"aneurysm" rules read it
    std::string title;
    Series mentalTraining;
    Series hybridTraning;
    Series manualTraining;
    std::string mentalCover, hybridCover, manualCover;
    bool quizAvailable = true;

    // The series holding the lesson (mental, then hybrid, then manual), or null.
    const Series* SeriesOf(const OverviewLesson* lesson) const;
    // The series a lower-cased training name names ("mental training" or "mental"...), or null.
    const Series* SeriesNamed(const std::string& trainingType) const;
};

// Lower-cased copy, for the comparisons that ignore case.
std::string ToLower(std::string text);
bool EqualsIgnoreCase(const std::string& a, const std::string& b);
bool NameContains(const std::string& assetName, const char* lowerPart);

// One step of the hybrid lesson controller.
struct HybridStep {
    SceneObject* root = nullptr;
    std::string title;
    int id = 0;
    Toggle* animationToggle = nullptr;
    void SetToggle();
};

}  // namespace trephine
