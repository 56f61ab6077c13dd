/*
 * Hands web and mail addresses to an external program and reports the ones it could not open.
 * OpenInDesktop starts the program and records the child in pending; TakeFailedOpens later
 * collects exit statuses and passes failures on through failed. WatchUrlOpens does that collecting
 * at the end of a frame and gives each failure to ShowUnopenedLink, which builds the pop-up. Both
 * lists and the program name are file-wide and have no lock, so calls belong on one thread.
 * TakeFailedOpens has to keep being called, or ended children stay uncollected.
 */
#include "desktop/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>

#include "desktop/clipboard.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/ui/form.h"
#include "engine/ui/input_field.h"
#include "scenes/ui_builder.h"

extern char** environ;

namespace trephine::desktop {

namespace {

struct PendingOpen {
    pid_t pid;
    std::string url;
};
std::vector<PendingOpen> pending;
std::vector<std::string> failed;
std::string opener = "xdg-open";

constexpr const char* kNoticeName = "PopUpUnopenedLink";

// Keeps the notice's button and field bindings for as long as the notice lives.
class UnopenedLinkNotice : public Component {
  public:
    SubscriptionSet subs;
};

}  // namespace

bool IsOpenableAddress(const std::string& url) {
    auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return false;
    // Control characters are refused anywhere in the address. Bytes from 0x80 up pass, so UTF-8
    // text is accepted.
    return std::none_of(url.begin(), url.end(),
                        [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

void SetOpenerProgram(const std::string& program) {
    opener = program;
}

void OpenInDesktop(const std::string& url) {
    if (!IsOpenableAddress(url)) {
        Log::Warning("not opening an address that is not a web or mail link");
        return;
    }
    std::string program = opener;
    char* argv[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp returns an error number, not -1, hence the test against 0. On error there is no
    // child to wait for, so the address goes straight to failed.
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        Log::Warning("could not start " + program + " to open " + url);
        failed.push_back(url);
        return;
    }
    pending.push_back({pid, url});
}

std::vector<std::string> TakeFailedOpens() {
    // The opener hands the address on and exits; its status says whether anything took it.
    std::erase_if(pending, [](const PendingOpen& p) {
        int status = 0;
        pid_t done = waitpid(p.pid, &status, WNOHANG);
        // 0 means the child is still running, so its entry stays for the next call. Otherwise the
        // entry must go, because a collected pid can be reused by another process.
        if (done == 0) return false;
        // WEXITSTATUS has meaning only after WIFEXITED, so the order of the tests matters. A child
        // ended by a signal, or one that cannot be waited for, counts as a failure.
        if (done < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            Log::Warning(opener + " could not open " + p.url);
            failed.push_back(p.url);
        }
        return true;
    });
    std::vector<std::string> out;
    // Swapping empties failed, so each failure is handed out once.
    out.swap(failed);
    return out;
}

void WatchUrlOpens(Engine& engine) {
    engine.AddHook(Engine::Phase::EndOfFrame, [] {
        for (const std::string& url : TakeFailedOpens()) ShowUnopenedLink(url);
    });
}

void ShowUnopenedLink(const std::string& url) {
    using namespace ui_build;
    // One notice at a time: a newer address replaces the one shown.
    std::vector<SceneObject*> shown;
    ForEachObject([&](SceneObject& o) {
        if (o.name() == kNoticeName && !o.parent()) shown.push_back(&o);
    });
    // Destroyed after the walk, so that the objects being visited are not removed under it.
    for (SceneObject* o : shown) Destroy(o);
    SceneObject* canvas = MakeCanvas(kNoticeName, 1000);
    auto* notice = canvas->AddComponent<UnopenedLinkNotice>();
    RectTransform* shade = MakeRect(canvas, "Shade");
    AddImage(&shade->object(), palette::Shade);
    SceneObject* panel = &MakePanel(canvas, "Panel", {0.5f, 0.5f}, {0, 0}, {1100, 480})->object();
    MakeText(panel, "txt",
             "No browser or mail program could open this address.\n"
             "Select it and copy it (Ctrl+C) into one:",
             {0.5f, 1}, {0, -95}, {1000, 120}, 34);
    InputField* field = MakeInputField(panel, "Address", "", {0.5f, 0.5f}, {0, 10}, {1000, 80});
    field->SetTextWithoutNotify(url);
    // The field is there to be selected and copied from, not edited: typing puts it back.
    notice->subs.Add(field->onValueChanged.Subscribe([field, url](const std::string& text) {
        if (text != url) field->SetTextWithoutNotify(url);
    }));
    Button* copy = MakeButton(panel, "Button_Copy", "Copy address", {0.5f, 0}, {170, 80}, {300, 90},
                              palette::Accent);
    // The url is captured by value: the parameter refers to the caller's string, which can be gone
    // long before the button is clicked.
    notice->subs.Add(copy->onClick.Subscribe([url] { desktop::SetClipboardText(url); }));
    Button* close = MakeButton(panel, "Button_Close", "Close", {0.5f, 0}, {-170, 80}, {300, 90});
    notice->subs.Add(close->onClick.Subscribe([canvas] { Destroy(canvas); }));
    panel->AddComponent<Form>()->cancelButton = close;
}

}  // namespace trephine::desktop
