// Turns an object and swaps two visibility lists when the session holds one named craniotomy.
#include "modules/craniotomy/head_rotation_per_craniotomy.h"

#include <algorithm>

#include "catalog/data_service.h"

namespace trephine {

void HeadRotationForSpecificCraniotomy::Start() {
    StartRoutine(Apply());
}

Routine HeadRotationForSpecificCraniotomy::Apply() {
    co_await Wait::Seconds(0.5);
    DataType* craniotomy = DataService::Instance().currentSession.Craniotomy;
    if (!craniotomy || craniotomy->name != toCheck) co_return;
    if (toRotate) toRotate->transform().SetLocalRotation(newRotation);
    for (SceneObject* o : toDisable)
        if (o && std::find(toEnable.begin(), toEnable.end(), o) == toEnable.end())
            o->SetActive(false);
    for (SceneObject* o : toEnable)
        if (o) o->SetActive(true);
}

}  // namespace trephine
