// An engine with every scene registered, the real content folder, and the settings store in a
// fresh temporary data folder (so tests never touch the user's own settings).
#pragma once
#include <string>

#include "tests/support/engine_fixture.h"

namespace trephine {
struct AnimationData;
}

namespace trephine::testing {

class AppTest : public EngineTest {
protected:
    AppTest();
    ~AppTest() override;
    // Drops the engine and starts a new one on the same data folder: an app restart.
    void Restart();
    // Runs an automation script against the engine; the driver's messages land in `scriptErrors`.
    int RunScript(const std::string& source);
    // The session steps 1 to 3 would leave: the craniotomy, its first region and position, the
    // side. Returns the craniotomy's animation record.
    const AnimationData& StartCraniotomySession(const std::string& craniotomy, bool left);

    std::string dataDir;
    std::string scriptErrors, scriptOutput;
};

}  // namespace trephine::testing
