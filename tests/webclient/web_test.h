// Client tests: an engine per test whose frames are stepped while a web task runs, bounded so a
// hung request fails the test instead of hanging it.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <thread>

#include "engine/routine/task.h"
#include "tests/support/engine_fixture.h"

namespace trephine::testing {

class WebTest : public EngineTest {
  protected:
    // Steps frames until the task completes; false when it is still running after the bound.
    template <typename T>
    bool Finish(const Task<T>& task, std::chrono::seconds bound = std::chrono::seconds(20)) {
        auto deadline = std::chrono::steady_clock::now() + bound;
        while (!task.IsCompleted() && std::chrono::steady_clock::now() < deadline) {
            engine->RunFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return task.IsCompleted();
    }
    // The value of a task that must succeed.
    template <typename T>
    T Value(const Task<T>& task) {
        EXPECT_TRUE(Finish(task)) << "the request did not finish";
        if (!task.IsCompleted()) throw std::runtime_error("the request did not finish");
        if (task.IsFaulted())
            ADD_FAILURE() << "the request failed: " << DescribeException(task.Exception());
        return task.Result();
    }
    // The exception of a task that must fail with E; rethrown as E so the caller can look at it.
    template <typename E, typename T>
    E Failure(const Task<T>& task) {
        if (!Finish(task)) throw std::runtime_error("the request did not finish");
        if (!task.IsFaulted())
            throw std::runtime_error("the request succeeded where it should fail");
        try {
            std::rethrow_exception(task.Exception());
        } catch (const E& e) {
            return e;
        } catch (const std::exception& other) {
            throw std::runtime_error(std::string("failed with the wrong error: ") + other.what());
        }
    }
};

}  // namespace trephine::testing
