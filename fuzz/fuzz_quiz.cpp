// Fuzzes the question file reader: any bytes as a question file, read in file order and shuffled,
// then every question read through the checks of a content review. Nothing may crash, throw or
// leak.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quiz/quiz.h"

using namespace trephine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool shuffled : {false, true}) {
        QuizBankReading reading = ReadQuizBank(text, "Quizzes/XML/Fuzz", shuffled);
        for (const Quiz& q : reading.quizzes) {
            Quiz copy = q;
            copy.SetSolution(q.question);
            for (const auto& answer : q.possibileAnswers)
                if (answer) Quiz::SetCategory(*answer);
        }
    }
    return 0;
}
