// The `trephine` command line: options, and the commands that need no window (a headless run,
// the catalog as JSON, the content check).
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace trephine {

struct Options {
    enum class Command { Run, Catalog, ContentCheck, Markers, RenderVideo };
    Command command = Command::Run;
    bool headless = false;
    int frames = -1;             // headless: frames to run; -1 runs the default
    std::string contentDir;      // default: the content folder beside the program's data
    std::string configFile;      // default: config/trephine.json beside the content
    std::string dataDir;         // default: $XDG_DATA_HOME/trephine
    std::vector<std::string> overrides;  // --set KEY=VALUE, in order
    std::string script;          // --script FILE
    std::string scene;           // --scene NAME: start here instead of the start scene
    std::string screenshot;      // --screenshot FILE after the frames
    int width = 1280, height = 720;
    int msaa = 0;                // --msaa N: samples per pixel (1: off); 0 keeps the runtime's 4
    int benchmarkFrames = 0;     // --benchmark-frames N: render N frames, print frame-time figures
    bool debug = false;          // --debug: show the debug overlay's lines
    bool help = false;           // --help / -h: print the usage and stop
    std::string arCamera;        // --ar-camera DEVICE: AR from a webcam
    std::string arVideo;         // --ar-video FILE: AR from a video file or a still picture
    std::string arCalibration;   // --ar-calibration FILE: the camera's intrinsics
    bool markerReferences = false;  // markers --references: the small reference pictures
    std::string demoVideo;          // markers --demo-video FILE: a video of a marker to try AR
    std::string demoMarker;         // markers --demo-marker NAME: its marker (else the first)
    std::string out;             // --out: the markers' folder, or render-video's FILE.mp4
    int fps = 25;                // render-video: --fps N
};

// Parses argv; on a bad command line returns nothing and sets error (usage included).
std::optional<Options> ParseOptions(int argc, char** argv, std::string* error);
std::string Usage();

// Applies the configuration, content and data folders of the options to the process.
bool ApplyEnvironment(const Options& options, std::string* error);

int RunCatalog(const Options& options);
int RunContentCheck(const Options& options);
int RunMarkers(const Options& options);
// Renders a scripted walk through a scene into an H.264 MP4 (render_video.cpp).
int RunRenderVideo(const Options& options);

}  // namespace trephine
