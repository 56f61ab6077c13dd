// Step 4: opening phase. The playback lives in OperationFieldPlayback; this adds Next.
#include "modules/craniotomy/ns_craniotomies_step04.h"

#include "engine/ui/selectable.h"

namespace trephine {

// Wires Next to the scene change, then keeps its container hidden until the time slider leaves
// zero, checked again on each update.
SceneObject* NS_Craniotomies_Step04::NextContainer() const {
    return Button_Next ? Button_Next->object().parent() : nullptr;
}

void NS_Craniotomies_Step04::Start() {
    if (Button_Next)
        next_ = Button_Next->onClick.Subscribe([this] { OnChangeScene.Raise(flow.nextScene); });
    if (auto* container = NextContainer()) container->SetActive(false);
    SetUp();
}

void NS_Craniotomies_Step04::Update() {
    OperationFieldPlayback::Update();
    // Dragging the slider back to zero hides the container again; a missing slider keeps it
    // hidden.
    if (auto* container = NextContainer())
        container->SetActive(Slider_Animation && Slider_Animation->normalizedValue() != 0);
}

}  // namespace trephine
