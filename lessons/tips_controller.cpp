/*
 * Shows the current lesson's tips and sponsor in a panel copied once at Start. Open requests
 * arrive from the open button and from components that fulfil IOpenHints, and all lead to Open.
 * Open rebuilds the texts from the bookmark's lesson and the session's choices on each call, so a
 * changed choice shows at the next opening; Close hides the panel and empties it.
 */
#include "lessons/tips_controller.h"

#include "catalog/data_service.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "lessons/training_records.h"

namespace trephine {

namespace {
OverviewLesson* CurrentLesson() {
    return DataService::Instance().currentSession.bookmark.currentLesson;
}
}  // namespace

void TipsController::Start() {
    if (template_) {
        // The canvas above this component is preferred, then one found in the scene; with neither,
        // the panel goes under this object.
        Canvas* canvas = GetComponentInParent<Canvas>();
        if (!canvas) canvas = FindObjectOfType<Canvas>();
        spawnedCanvas = Instantiate(*template_, canvas ? &canvas->object() : &object(), false);
        spawnedCanvas->SetName("TipsPanel");
        spawnedCanvas->SetActive(false);
        component = spawnedCanvas->GetComponentInChildren<HintPanel>(true);
        // The panel's own close button replaces the one set on this component, so this must come
        // before the subscription to close below.
        if (component) close = component->close;
    }
    if (open) subs_ += open->onClick.Subscribe([this] { Open(); });
    if (close) subs_ += close->onClick.Subscribe([this] { Close(); });
    // The askers are collected once, here; one created after Start is not heard.
    ForEachObject([this](SceneObject& o) {
        for (IOpenHints* asker : o.GetComponents<IOpenHints>())
            subs_ += asker->OnHintsRequested.Subscribe([this] { Open(); });
    });
    if (open) open->object().SetActive(CheckForTips());
}

bool TipsController::CheckForTips() const {
    const OverviewLesson* lesson = CurrentLesson();
    return lesson && !lesson->hint.possibleTips.empty();
}

void TipsController::Open() {
    const OverviewLesson* lesson = CurrentLesson();
    if (!component || !lesson) return;
    const Hint& hint = lesson->hint;
    std::string tips;
    spawnedCanvas->SetActive(true);
    spawnedCanvas->transform().SetAsLastSibling();
    if (component->title) component->title->SetText(hint.title + "\n \n");
    // A video lesson lists every tip group under its name as a heading. Other lessons drop the
    // headings and keep just the groups that fit the session.
    if (dynamic_cast<const LessonVideoPlayer*>(lesson) && !hint.possibleTips.empty()) {
        for (const TextStructure& tip : hint.possibleTips) {
            tips += "\n" + tip.name + "\n";
            for (const std::string& text : tip.descriptions) tips += "• " + text + "\n";
        }
    } else {
        const Session& session = DataService::Instance().currentSession;
        const Craniotomy* craniotomy = DataService::Instance().CastToCraniotomy();
        const std::string craniotomyName = craniotomy ? craniotomy->name : std::string();
        for (const TextStructure& tip : hint.possibleTips) {
            // A group stays if its name equals either choice, ignoring case. With aneurysm "MCA"
            // and craniotomy "Pterional", groups "mca" and "PTERIONAL" are kept and "ACoA" is
            // skipped.
            if (!EqualsIgnoreCase(tip.name, session.aneurysmSelected) &&
                !EqualsIgnoreCase(tip.name, craniotomyName))
                continue;
            for (const std::string& text : tip.descriptions) tips += "\n• " + text + "\n \n";
        }
    }
    if (component->tipsTxt) component->tipsTxt->SetText(tips);
    if (component->authorTxt) component->authorTxt->SetText(hint.sponsorName);
    if (component->image) {
        component->image->sprite = hint.sponsor;
        // Without a sponsor picture the image object is hidden, and a later opening with one shows
        // it again.
        component->image->object().SetActive(!hint.sponsor.empty());
    }
}

void TipsController::Close() {
    if (!component || !CurrentLesson()) return;
    spawnedCanvas->SetActive(false);
    if (component->tipsTxt) component->tipsTxt->SetText("");
    if (component->authorTxt) component->authorTxt->SetText("");
    if (component->image) component->image->sprite.clear();
}

// The button does not know the panel: it raises the event that TipsController::Start subscribed
// to.
void OpenHintsButton::Start() {
    if (_button) click_ = _button->onClick.Subscribe([this] { OnHintsRequested.Raise(); });
}

}  // namespace trephine
