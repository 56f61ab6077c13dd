/*
 * Points the engine's resource lookup at this source tree's content folder and at the build's
 * generated assets before each test body runs.
 */
#include "tests/support/engine_fixture.h"

#include <cstdlib>

#include "engine/resources/resources.h"

namespace trephine::testing {

std::string SourceDir() {
    // A variable that is set but empty still wins over the compiled-in path.
    if (const char* env = std::getenv("TREPHINE_SOURCE_DIR")) return env;
    return TREPHINE_SOURCE_DIR;
}

std::string ContentDir() {
    return SourceDir() + "/content";
}

std::string GeneratedDir() {
    return TREPHINE_GENERATED_DIR;
}

EngineTest::EngineTest() : engine(std::make_unique<Engine>()) {
    Resources::SetRoot(ContentDir());
    Resources::SetGeneratedRoot(GeneratedDir());
}

EngineTest::~EngineTest() {
    engine.reset();
}

}  // namespace trephine::testing
