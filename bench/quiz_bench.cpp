// Reading and shuffling a bank of 10,000 questions through the question reader, against pugixml
// parsing the same bytes alone, in the same run; and a steady frame of the quiz scene with a
// question on screen, which must allocate nothing.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <chrono>
#include <cstdlib>
#include <string>

#include "bench/support/counting_allocator.h"
#include "engine/core/config.h"
#include "engine/core/engine.h"
#include "engine/resources/resources.h"
#include "engine/routine/worker.h"
#include "quiz/quiz.h"
#include "quiz/quiz_controller.h"
#include "quiz/quiz_ui.h"
#include "scenes/scenes.h"

using namespace trephine;

namespace {

constexpr int kQuestions = 10000;

// The real questions of the three banks, repeated under fresh names up to kQuestions.
const std::string& TheBank() {
    static const std::string bank = [] {
        Resources::SetRoot(std::string(TREPHINE_SOURCE_DIR) + "/content");
        std::vector<Quiz> real;
        for (const TextResource& r : Resources::LoadAllText("Quizzes/XML")) {
            QuizBankReading reading = ReadQuizBank(r.text, r.name);
            real.insert(real.end(), reading.quizzes.begin(), reading.quizzes.end());
        }
        if (real.empty()) std::abort();  // the benchmark needs the shipped banks
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Quizzes>\n";
        for (int i = 0; i < kQuestions; ++i) {
            const Quiz& q = real[static_cast<std::size_t>(i) % real.size()];
            xml += "  <" + std::string(q._name) + "_" + std::to_string(i) + " solution=\"" +
                   std::string(1, "abcd"[static_cast<int>(q.solution)]) +
                   "\" category=\"NS\" question=\"" + std::string(q.question) + "\"";
            for (int j = 0; j < 4; ++j)
                xml += std::string(" answer") + "ABCD"[j] + "=\"" +
                       std::string(q.possibileAnswers[j].value_or("")) + "\"";
            xml += "/>\n";
        }
        return xml + "</Quizzes>\n";
    }();
    return bank;
}

void BM_PugixmlParseOnly(benchmark::State& state) {
    const std::string& bank = TheBank();
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bank.data(), bank.size()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bank.size()));
}
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMillisecond);

void BM_QuizBankReadShuffled(benchmark::State& state) {
    const std::string& bank = TheBank();
    for (auto _ : state) {
        QuizBankReading reading = ReadQuizBank(bank, "Quizzes/XML/Bench", true);
        if (reading.quizzes.size() != kQuestions) std::abort();
        benchmark::DoNotOptimize(reading.quizzes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bank.size()));
}
BENCHMARK(BM_QuizBankReadShuffled)->Unit(benchmark::kMillisecond);

// Both in the same iteration, so the ratio compares like with like; reader_over_parse has the
// target (at most 2).
void BM_QuizBankVsParse(benchmark::State& state) {
    const std::string& bank = TheBank();
    using Clock = std::chrono::steady_clock;
    Clock::duration parse{}, read{};
    for (auto _ : state) {
        // What was read is released outside the timed part for both: a pool stays for the
        // scene's life.
        pugi::xml_document doc;
        QuizBankReading reading;
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(doc.load_buffer(bank.data(), bank.size()));
        auto t1 = Clock::now();
        reading = ReadQuizBank(bank, "Quizzes/XML/Bench", true);
        benchmark::DoNotOptimize(reading.quizzes.data());
        auto t2 = Clock::now();
        parse += t1 - t0;
        read += t2 - t1;
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    state.counters["reader_over_parse"] = seconds(read) / seconds(parse);
    state.counters["parse_ms"] = seconds(parse) * 1e3 / static_cast<double>(state.iterations());
    state.counters["read_ms"] = seconds(read) * 1e3 / static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(bank.size());
}
BENCHMARK(BM_QuizBankVsParse)->Unit(benchmark::kMillisecond);

// The quiz scene with a question shown and its slider tween finished: every frame after that
// must allocate nothing.
void BM_QuizSteadyFrame(benchmark::State& state) {
    Config::Get().Clear();
    Config::Get().Set("quizTopicPictures", nlohmann::json::object());  // no download to wait for
    RegisterAllScenes();
    auto engine = std::make_unique<Engine>();
    Resources::SetRoot(std::string(TREPHINE_SOURCE_DIR) + "/content");
    engine->LoadSceneNow("Quiz");
    engine->RunSeconds(1.5, 1.0 / 60);
    FindObjectOfType<Quiz_Ui>()->StartQuiz();
    engine->RunSeconds(1.0, 1.0 / 60);
    while (engine->workers().inFlight() > 0) engine->Step(0);  // a topic picture download
    engine->RunFrames(2, 1.0 / 60);
    bench::ResetAllocationCount();
    bench::ArmAllocationCounter(true);
    for (auto _ : state) engine->Step(1.0 / 60);
    bench::ArmAllocationCounter(false);
    std::uint64_t allocations = bench::AllocationCount();
    state.counters["allocations"] = static_cast<double>(allocations);
    if (allocations != 0) state.SkipWithError("a steady quiz frame allocated");
}
BENCHMARK(BM_QuizSteadyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
