// Where the user stands in a training chapter: the open chapter and the lesson being done. Kept in
// the session so that it survives scene changes; the lesson records themselves are authored
// content that lives for the whole run, so the bookmark only points at them.
#pragma once

namespace trephine {

class ApproachData;
class OverviewLesson;

struct Bookmark {
    ApproachData* chapter = nullptr;          // the open chapter, set on the dashboard
    OverviewLesson* currentLesson = nullptr;  // the lesson being done; cleared on module exit

    // Moves within the current lesson's series; the ends stay. Without a current lesson either
    // move starts at the first mental lesson; without a chapter nothing moves.
    void SetNextLesson();
    void SetPreviousLesson();
    // The current lesson is the last of the manual series.
    bool IsTheLastLesson() const;
};

}  // namespace trephine
