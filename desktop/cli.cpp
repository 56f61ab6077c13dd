/*
 * Turns the command line into an Options value, applies it to the process, and runs the catalog
 * and content-check commands. ParseOptions comes first and touches no global state.
 * ApplyEnvironment then fills the Config singleton and the roots in Resources, which the rest of
 * the program reads. Both commands here call it before they build an Engine, and return 2 if it
 * fails.
 */
#include "desktop/cli.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "app/debug_controller.h"
#include "catalog/catalog_json.h"
#include "catalog/data_service.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/platform/settings_store.h"
#include "engine/resources/resources.h"
#include "scenes/content_check.h"

#ifndef TREPHINE_DEFAULT_ROOT
// Fallback root for a build that does not define one: the working directory.
#define TREPHINE_DEFAULT_ROOT "."
#endif

namespace trephine {

namespace fs = std::filesystem;

// ParseOptions appends this text to each of its errors, so a new option needs an entry here as
// well as a branch there.
std::string Usage() {
    return "usage:\n"
           "  trephine [--headless] [--frames N] [--content DIR] [--config FILE] [--data DIR]\n"
           "           [--set KEY=VALUE]... [--script FILE] [--scene NAME] [--screenshot FILE]\n"
           "           [--size WxH] [--benchmark-frames N] [--debug]\n"
           "           [--msaa SAMPLES]\n"
           "           [--ar-camera DEVICE | --ar-video FILE] [--ar-calibration FILE]\n"
           "  trephine catalog [--content DIR]\n"
           "  trephine markers --out DIR [--references] [--demo-video FILE [--demo-marker NAME]]\n"
           "                   [--content DIR]\n"
           "  trephine content-check [DIR]\n"
           "  trephine render-video --scene NAME --script FILE --out FILE.mp4 [--size WxH] [--fps N]\n";
}

namespace {
// Accepts a number only when it fills the whole text: for "12x" stoi uses 2 of 3 characters, so
// the result is false. An empty, non-numeric or overflowing text makes stoi throw, which also ends
// as false. On failure out keeps its old value.
bool ParseInt(const std::string& text, int& out) {
    try {
        std::size_t used = 0;
        int v = std::stoi(text, &used);
        if (used != text.size()) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

std::string DefaultRoot() {
    // Beside an installed program first (<prefix>/share/trephine), else the source tree it was
    // built from.
    std::error_code ec;
    // The link names the running binary wherever it was started from. With /usr/bin/trephine the
    // two parent_path steps give /usr, and the folder tried is /usr/share/trephine. The error_code
    // forms keep a missing link or folder from throwing.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path share = exe.parent_path().parent_path() / "share" / "trephine";
        if (fs::is_directory(share / "content", ec)) return share.string();
    }
    return TREPHINE_DEFAULT_ROOT;
}

// An installed copy carries its generated assets beside its content; a build finds its own.
std::string GeneratedDir(const std::string& root) {
    // The error code only selects the overload that does not throw; a missing folder simply gives
    // false and the build's own folder is used.
    std::error_code ec;
    fs::path installed = fs::path(root) / "generated";
    return fs::is_directory(installed, ec) ? installed.string() : TREPHINE_GENERATED_DIR;
}
}  // namespace

// The command word counts only as the first argument; the options after it may come in any order.
// Checks that involve two options therefore wait until the loop is done, while a single option's
// range is checked where it is read.
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error) {
    Options o;
    int i = 1;
    auto fail = [&](const std::string& why) -> std::optional<Options> {
        if (error) *error = why + "\n" + Usage();
        return std::nullopt;
    };
    if (i < argc && std::string(argv[i]) == "catalog") {
        o.command = Options::Command::Catalog;
        ++i;
    } else if (i < argc && std::string(argv[i]) == "markers") {
        o.command = Options::Command::Markers;
        ++i;
    } else if (i < argc && std::string(argv[i]) == "render-video") {
        o.command = Options::Command::RenderVideo;
        o.headless = true;
        ++i;
    } else if (i < argc && std::string(argv[i]) == "content-check") {
        o.command = Options::Command::ContentCheck;
        ++i;
        // The folder is optional, so a next argument starting with a dash is left for the option
        // loop.
        if (i < argc && argv[i][0] != '-') o.contentDir = argv[i++];
    }
    for (; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument and moves i onto it, so the loop's own step then passes it. A
        // value starting with a dash is taken too: "--frames -5" reaches the range check and is
        // refused there. With no argument left, out is unchanged.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless")
            o.headless = true;
        else if (a == "--debug")
            o.debug = true;
        else if (a == "--frames") {
            if (!value(v) || !ParseInt(v, o.frames) || o.frames < 0)
                return fail("--frames takes a whole number >= 0");
        } else if (a == "--benchmark-frames") {
            if (!value(v) || !ParseInt(v, o.benchmarkFrames) || o.benchmarkFrames <= 0)
                return fail("--benchmark-frames takes a whole number > 0");
        } else if (a == "--msaa") {
            if (!value(v) || !ParseInt(v, o.msaa) || o.msaa < 1 || o.msaa > 16)
                return fail("--msaa takes the samples per pixel, 1 (off) to 16");
        } else if (a == "--content") {
            if (!value(o.contentDir)) return fail("--content takes a folder");
        } else if (a == "--config") {
            if (!value(o.configFile)) return fail("--config takes a file");
        } else if (a == "--data") {
            if (!value(o.dataDir)) return fail("--data takes a folder");
        } else if (a == "--set") {
            // The order of the tests matters: an empty value has no '=' and stops at the second
            // test, so front() is not called on an empty string. "=5" is refused for its missing
            // key, while "key=" passes with an empty value.
            if (!value(v) || v.find('=') == std::string::npos || v.front() == '=')
                return fail("--set takes KEY=VALUE");
            o.overrides.push_back(v);
        } else if (a == "--script") {
            if (!value(o.script)) return fail("--script takes a file");
        } else if (a == "--ar-camera") {
            if (!value(o.arCamera)) return fail("--ar-camera takes a camera device (/dev/video0)");
        } else if (a == "--ar-video") {
            if (!value(o.arVideo)) return fail("--ar-video takes a video file or a picture");
        } else if (a == "--ar-calibration") {
            if (!value(o.arCalibration)) return fail("--ar-calibration takes a calibration file");
        } else if (a == "--demo-video") {
            if (!value(o.demoVideo)) return fail("--demo-video takes a file (.avi)");
        } else if (a == "--demo-marker") {
            if (!value(o.demoMarker)) return fail("--demo-marker takes a marker name");
        } else if (a == "--references") {
            o.markerReferences = true;
        } else if (a == "--out") {
            // markers write into a folder, render-video writes one file
            if (!value(o.out))
                return fail(o.command == Options::Command::RenderVideo ? "--out takes a file"
                                                                       : "--out takes a folder");
        } else if (a == "--scene") {
            if (!value(o.scene)) return fail("--scene takes a scene name");
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return fail("--screenshot takes a file");
        } else if (a == "--size") {
            // For "1280x720" x is 4, giving "1280" and "720". A missing value or a missing x gives
            // npos, which must be tested first because npos + 1 wraps to 0. "1280x" leaves an
            // empty height, which ParseInt refuses.
            auto x = value(v) ? v.find('x') : std::string::npos;
            if (x == std::string::npos || !ParseInt(v.substr(0, x), o.width) ||
                !ParseInt(v.substr(x + 1), o.height) || o.width <= 0 || o.height <= 0)
                return fail("--size takes WIDTHxHEIGHT");
        } else if (a == "--fps" && o.command == Options::Command::RenderVideo) {
            // Outside render-video this branch does not match and --fps ends as an unknown option.
            if (!value(v) || !ParseInt(v, o.fps) || o.fps < 1 || o.fps > 60)
                return fail("--fps takes frames per second, 1 to 60");
        } else if (a == "--help" || a == "-h") {
            // Returning at once skips the checks below, so "markers --help" works without --out. A
            // mistake earlier on the line is still reported first.
            o.help = true;
            return o;
        } else {
            return fail("unknown option: " + a);
        }
    }
    if (!o.arCamera.empty() && !o.arVideo.empty())
        return fail("--ar-camera and --ar-video are two sources of the AR camera: take one");
    if (o.command == Options::Command::Markers && o.out.empty() && o.demoVideo.empty())
        return fail("markers needs --out DIR or --demo-video FILE");
    if (!o.demoMarker.empty() && o.demoVideo.empty())
        return fail("--demo-marker names the marker of --demo-video FILE");
    if (o.command == Options::Command::RenderVideo && !o.help) {
        if (o.scene.empty() || o.script.empty() || o.out.empty())
            return fail("render-video needs --scene, --script and --out");
        if (o.width % 2 || o.height % 2) return fail("render-video needs an even --size");
    }
    return o;
}

// Later steps win over earlier ones: the file is loaded, then the --set assignments are applied in
// their order, then the dedicated options. When the file cannot be loaded nothing after it is
// applied, and callers must stop.
bool ApplyEnvironment(const Options& o, std::string* error) {
    std::string root = DefaultRoot();
    // The default configuration comes from the program's root even when --content names another
    // folder.
    std::string config = o.configFile.empty() ? root + "/config/trephine.json" : o.configFile;
    if (!Config::Get().LoadFile(config, error)) return false;
    for (const auto& assignment : o.overrides) Config::Get().ApplyOverride(assignment);
    if (o.debug) Config::Get().Set(DebugController::kShowSetting, true);
    Resources::SetRoot(o.contentDir.empty() ? root + "/content" : o.contentDir);
    Resources::SetGeneratedRoot(GeneratedDir(root));
    Config::Get().Set("dataDir", o.dataDir.empty() ? DefaultDataDir() : o.dataDir);
    return true;
}

int RunCatalog(const Options& o) {
    std::string error;
    if (!ApplyEnvironment(o, &error)) {
        std::cerr << error << "\n";
        return 2;
    }
    // Built only after ApplyEnvironment, so its constructor finds the configuration and folders in
    // place, and kept alive while the catalog is written.
    Engine engine;
    std::cout << CatalogToJson(DataService::Instance()) << "\n";
    return 0;
}

// The exit code tells a script the outcome: 2 when the environment cannot be set up, 1 when there
// are content problems, 0 otherwise.
int RunContentCheck(const Options& o) {
    std::string error;
    if (!ApplyEnvironment(o, &error)) {
        std::cerr << error << "\n";
        return 2;
    }
    Engine engine;
    std::vector<std::string> problems = CheckContent(Resources::Root());
    for (const auto& p : problems) std::cout << p << "\n";
    if (!problems.empty()) {
        std::cout << problems.size() << " problem(s) in " << Resources::Root() << "\n";
        return 1;
    }
    std::cout << ContentSummary(Resources::Root()) << "\n";
    // Pending lesson scenes are listed for information and leave the exit code at 0.
    for (const auto& pending : PendingLessonScenes(Resources::Root()))
        std::cout << "lesson scene missing (card disabled until it is built): " << pending << "\n";
    return 0;
}

}  // namespace trephine
