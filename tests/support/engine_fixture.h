// A fresh engine per test with a fixed 60 Hz frame clock, the content folder of this source tree
// and a captured log.
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace trephine::testing {

std::string SourceDir();  // the repository root
std::string ContentDir();
// The assets the build generates (the scanned head model) in this build tree.
std::string GeneratedDir();

class EngineTest : public ::testing::Test {
  protected:
    EngineTest();
    ~EngineTest() override;
    void Frames(int n) { engine->RunFrames(n, 1.0 / 60.0); }
    void Seconds(double s) { engine->RunSeconds(s, 1.0 / 60.0); }

    LogCapture log;
    std::unique_ptr<Engine> engine;
};

}  // namespace trephine::testing
