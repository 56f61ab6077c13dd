// The bookmark's moves along a series. It never crosses from one series into the next: the
// training pop-up does that once a series is finished.
#include "catalog/bookmark.h"

#include "lessons/training_records.h"

namespace trephine {

namespace {
// The lesson `step` places from the current one within its series; the current one at the ends.
void Move(Bookmark& b, int step) {
    if (!b.chapter) return;
    if (!b.currentLesson) {
        if (!b.chapter->mentalTraining.empty())
            b.currentLesson = b.chapter->mentalTraining.front().get();
        return;
    }
    const ApproachData::Series* series = b.chapter->SeriesOf(b.currentLesson);
    if (!series) return;
    for (std::size_t i = 0; i < series->size(); ++i) {
        if ((*series)[i].get() != b.currentLesson) continue;
        const std::ptrdiff_t next = static_cast<std::ptrdiff_t>(i) + step;
        if (next >= 0 && next < static_cast<std::ptrdiff_t>(series->size()))
            b.currentLesson = (*series)[static_cast<std::size_t>(next)].get();
        return;
    }
}
}  // namespace

void Bookmark::SetNextLesson() {
    Move(*this, 1);
}
void Bookmark::SetPreviousLesson() {
    Move(*this, -1);
}

bool Bookmark::IsTheLastLesson() const {
    if (!chapter || !currentLesson) return false;
    const auto& manual = chapter->manualTraining;
    return !manual.empty() && manual.back().get() == currentLesson;
}

}  // namespace trephine
