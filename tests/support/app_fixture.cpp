/*
 * Prepares the configuration, scenes and a randomly named data folder for tests that drive the
 * whole application. The constructor points the global Config at that folder, Restart then builds
 * an engine over it, and the destructor removes it. Config and DataService are shared by the
 * process, so the constructor clears Config before loading.
 */
#include "tests/support/app_fixture.h"

#include <filesystem>
#include <random>
#include <sstream>

#include "catalog/data_service.h"
#include "desktop/script.h"
#include "desktop/script_runner.h"
#include "engine/core/config.h"
#include "engine/resources/resources.h"
#include "modules/craniotomy/step04_operation_field.h"
#include "scenes/scenes.h"

namespace trephine::testing {

AppTest::AppTest() {
    std::random_device rd;
    dataDir = (std::filesystem::temp_directory_path() / ("trephine-test-" + std::to_string(rd()))).string();
    std::filesystem::create_directories(dataDir);
    Config::Get().Clear();
    std::string error;
    Config::Get().LoadFile(SourceDir() + "/config/trephine.json", &error);
    Config::Get().Set("dataDir", dataDir);
    RegisterAllScenes();
}

AppTest::~AppTest() {
    // The engine goes first, while its data folder still exists. The error code keeps a failed
    // removal from throwing out of the destructor.
    engine.reset();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

void AppTest::Restart() {
    engine.reset();
    engine = std::make_unique<Engine>();
    Resources::SetRoot(ContentDir());
}

const AnimationData& AppTest::StartCraniotomySession(const std::string& craniotomy, bool left) {
    auto& data = DataService::Instance();
    data.InitCraniotomy(craniotomy);
    data.ChangeSide(left);
    const AnimationData* animation = data.FindAnimation(OperationField::Key(craniotomy));
    EXPECT_NE(animation, nullptr);
    return *animation;
}

int AppTest::RunScript(const std::string& source) {
    ParsedScript script = ParseScript(source);
    if (!script.ok()) {
        scriptErrors = script.error;
        // A script that does not parse never runs, and scriptOutput keeps its earlier text.
        return 2;
    }
    std::ostringstream out, err;
    ScriptRunner runner(*engine, nullptr);
    int result = runner.Run(script, out, err);
    scriptOutput = out.str();
    scriptErrors = err.str();
    return result;
}

}  // namespace trephine::testing
