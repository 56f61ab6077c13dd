// One quiz question as the question files hold it, the reader of a question file, and the
// time-seeded shuffle the quiz uses for its pool and its answer buttons.
//
// Index
//   Quiz             a question: name, text, the four answers, the right one, its categories
//   CurrentQuiz      the question shown and the panel showing it
//   QuizBankReading  what reading a question file gave: the questions, or the first fault
//   ReadQuizBank     parses a question file's text (no shuffling)
//   TimeSeededShuffle  Fisher-Yates on a generator seeded from the clock
#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <memory_resource>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trephine {

class QuizBehaviour;
class SceneObject;

// A question's texts are views into the parsed question file it was read from, which every copy
// keeps alive: reading a bank copies no text, and a question shown outlives any reload of the pool.
class Quiz {
  public:
    enum class Solution { A = 0, B = 1, C = 2, D = 3, Null = 4 };
    // `Null` stands for the files' NULL, which C++ reserves.
    enum class Category { SB = 0, NS = 1, VS = 2, Null = 3 };

    // The parsed file with the arena of the lists below; first, so that it goes last.
    std::shared_ptr<const void> bank;
    std::string_view _name;  // the question element's name
    std::string_view question;
    std::array<std::optional<std::string_view>, 4> possibileAnswers;  // A to D; none when absent
    Solution solution = Solution::Null;
    std::pmr::vector<Category> category;  // in the bank's arena; a copy's on the heap
    std::string_view picture;             // emptied when read; the shown picture is loaded by name

    Quiz() = default;
    // A question of a bank: kept alive by it, its lists in the bank's arena.
    Quiz(std::shared_ptr<const void> owner, std::pmr::memory_resource* lists)
        : bank(std::move(owner)), category(lists) {}

    // Lower-cased "a" to "d" give A to D; anything else Null.
    void SetSolution(std::string_view solutionValue);
    // Lower-cased "sb", "ns", "vs" give SB, NS, VS; anything else Null.
    static Category SetCategory(std::string_view categoryValue);
};

struct CurrentQuiz {
    Quiz quiz;
    SceneObject* reference = nullptr;    // the quiz panel
    QuizBehaviour* component = nullptr;  // the panel's behaviour
};

// A question file is refused above this size: a real bank of ten thousand questions is a few
// megabytes, and a stray file of tens of megabytes must not stall the quiz screen.
inline constexpr std::size_t kMaxQuizBankBytes = 8u * 1024u * 1024u;

struct QuizBankReading {
    std::vector<Quiz> quizzes;  // empty on a fault
    std::string error;          // the first fault, naming the file, the line and the field
    bool ok() const { return error.empty(); }
};

// Reads every child of the root as one question. `where` names the file in messages. A child
// that is not an element, a question without "solution", texts with rich-text markup, a document
// without a root or not well-formed, or text above kMaxQuizBankBytes make the whole reading fail.
// Shuffled, the questions come in a time-seeded order (the order of a fresh pool); otherwise in
// document order.
QuizBankReading ReadQuizBank(std::string_view text, std::string_view where, bool shuffled = false);

// A generator seeded from the clock, new for each shuffle, as the quiz's pool and buttons need:
// every session and every question comes out differently.
inline std::mt19937_64 TimeSeededGenerator() {
    auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return std::mt19937_64(static_cast<std::uint64_t>(now));
}

// For n from the count down to 2, swaps item n - 1 with one picked uniformly in [0, n).
template <typename T>
void TimeSeededShuffle(std::vector<T>& list) {
    auto random = TimeSeededGenerator();
    for (std::size_t n = list.size(); n >= 2; --n) {
        std::uniform_int_distribution<std::size_t> pick(0, n - 1);
        std::swap(list[pick(random)], list[n - 1]);
    }
}

}  // namespace trephine
