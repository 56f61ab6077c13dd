// `trephine`: the app in a window, headless for automation and CI, or one of its tools.
#include <iostream>

#include "desktop/cli.h"
#include "desktop/headless.h"

int main(int argc, char** argv) {
    using namespace trephine;
    std::string error;
    auto options = ParseOptions(argc, argv, &error);
    if (!options) {
        std::cerr << error;
        return 2;
    }
    if (options->help) {
        std::cout << Usage();
        return 0;
    }
    switch (options->command) {
        case Options::Command::Catalog: return RunCatalog(*options);
        case Options::Command::ContentCheck: return RunContentCheck(*options);
        case Options::Command::Markers: return RunMarkers(*options);
        case Options::Command::RenderVideo: return RunRenderVideo(*options);
        case Options::Command::Run: break;
    }
    return RunApp(*options);
}
