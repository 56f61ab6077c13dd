// The transsphenoidal box lesson's guide.
#include "modules/transsphenoidal/tns_bot_ar.h"

#include "ar/ns_box_ar.h"
#include "catalog/data_service.h"
#include "lessons/training_records.h"

namespace trephine {

namespace {
// Opens one of two box views, half a second after the marker is first found, chosen by the lesson
// that is current at Start. Separately, a switch of the animation view moves the bookmark one
// lesson and announces the result.
void SetActive(SceneObject* o, bool v) {
    if (o) o->SetActive(v);
}
}  // namespace

void TNSBotAr::Start() {
    SetActive(back, false);
    if (!boxAr) return;
    subs_ += boxAr->OnSetAnimationView.Subscribe([this](bool on) { AnimationViewSwitched(on); });
    const OverviewLesson* lesson = DataService::Instance().currentSession.bookmark.currentLesson;
    if (!lesson) return;
    // Fixed here and captured by value, so a bookmark moved before the marker is found does not
    // change which view opens.
    const bool first = lesson->ID == 0;
    found_ = boxAr->OnArBoxFound.Subscribe([this, first] {
        if (first)
            PrepareStep1();
        else
            PrepareStep2();
    });
}

void TNSBotAr::PrepareStep1() {
    found_.Reset();  // only the first time the marker is found
    StartRoutine(Step1());
}

void TNSBotAr::PrepareStep2() {
    found_.Reset();
    StartRoutine(Step2());
}

Routine TNSBotAr::Step1() {
    co_await Wait::Seconds(kViewDelay);
    if (boxAr) boxAr->SetBonesView();
}

Routine TNSBotAr::Step2() {
    co_await Wait::Seconds(kViewDelay);
    if (boxAr) boxAr->SetAnimationView();
}

void TNSBotAr::AnimationViewSwitched(bool on) {
    Bookmark& bookmark = DataService::Instance().currentSession.bookmark;
    if (on)
        bookmark.SetNextLesson();
    else
        bookmark.SetPreviousLesson();
    // Raised after the bookmark has moved, so listeners receive the new lesson and not the one
    // being left.
    OnStepChanged.Raise(bookmark.currentLesson);
    SetActive(back, on);
    SetActive(finish, on);
    SetActive(next, !on);
}

}  // namespace trephine
