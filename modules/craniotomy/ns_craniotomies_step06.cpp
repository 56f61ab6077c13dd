// Step 6: closing phase after a short wait; Rewind raises the pop-up event.
#include "modules/craniotomy/ns_craniotomies_step06.h"

#include "engine/ui/selectable.h"

namespace trephine {

void NS_Craniotomies_Step06::Start() {
    StartRoutine(DelayedStart());
}

Routine NS_Craniotomies_Step06::DelayedStart() {
    co_await Wait::Seconds(kStartDelay);
    if (Button_Rewind) rewind_ = Button_Rewind->onClick.Subscribe([this] { OnPopUp.Raise(); });
    SetUp();
}

}  // namespace trephine
