// The question file reader: what a question holds, and every malformed file refused with a fault
// that names the file.
#include <gtest/gtest.h>

#include <string>

#include "quiz/quiz.h"

using namespace trephine;

namespace {

// One element is full and the other sparse, so a single reading checks both what is parsed and
// what an absent attribute leaves behind.
TEST(QuizBank, ReadsEveryQuestionWithItsAnswersSolutionAndCategories) {
    QuizBankReading r = ReadQuizBank(R"(<Bank>
  <Pterional_Craniotomy_01 solution="B" question="Where?" answerA="a" answerB="b" answerC="c"
                           answerD="d" category=" sb , NS,vs,other"/>
  <Second solution="x" question="Q2" answerA="only A"/>
</Bank>)",
                                     "Quizzes/XML/Test");
    ASSERT_TRUE(r.ok()) << r.error;
    ASSERT_EQ(r.quizzes.size(), 2u);
    const Quiz& first = r.quizzes[0];
    EXPECT_EQ(first._name, "Pterional_Craniotomy_01");
    EXPECT_EQ(first.question, "Where?");
    EXPECT_EQ(first.solution, Quiz::Solution::B) << "a capital letter counts";
    EXPECT_EQ(first.possibileAnswers[3], "d");
    // The category text is split at commas, blanks around a part are dropped and case is ignored.
    // "other" stays in the list as Null instead of being skipped, so four parts give four entries
    // in file order.
    EXPECT_EQ(std::vector<Quiz::Category>(first.category.begin(), first.category.end()),
              (std::vector<Quiz::Category>{Quiz::Category::SB, Quiz::Category::NS,
                                           Quiz::Category::VS, Quiz::Category::Null}));
    const Quiz& second = r.quizzes[1];
    EXPECT_EQ(second.solution, Quiz::Solution::Null) << "an unknown letter makes no answer right";
    EXPECT_EQ(second.possibileAnswers[0], "only A");
    // An answer that is not in the file is an empty optional, not an empty string.
    EXPECT_FALSE(second.possibileAnswers[1].has_value());
    // Without a category attribute the list is empty; it does not hold a single Null, although
    // SetCategory("") gives Null.
    EXPECT_TRUE(second.category.empty());
}

TEST(QuizBank, SolutionsAndCategoriesIgnoreCaseAndNothingElse) {
    // The whole text must be one letter from a to d: "ab" does not count as "a", and " b" fails
    // because the solution, unlike the parts of a category list, is not trimmed.
    const std::pair<const char*, Quiz::Solution> solutions[] = {
        {"a", Quiz::Solution::A},    {"D", Quiz::Solution::D},     {"c", Quiz::Solution::C},
        {"e", Quiz::Solution::Null}, {"ab", Quiz::Solution::Null}, {"", Quiz::Solution::Null},
        {" b", Quiz::Solution::Null}};
    for (auto [text, expected] : solutions) {
        // A new Quiz for each text, so a solution set by an earlier row cannot pass for the result
        // of this one.
        Quiz q;
        q.SetSolution(text);
        EXPECT_EQ(q.solution, expected) << text;
    }
    EXPECT_EQ(Quiz::SetCategory("Vs"), Quiz::Category::VS);
    EXPECT_EQ(Quiz::SetCategory("sB"), Quiz::Category::SB);
    EXPECT_EQ(Quiz::SetCategory("nss"), Quiz::Category::Null);
    EXPECT_EQ(Quiz::SetCategory(""), Quiz::Category::Null);
}

TEST(QuizBank, ShuffledReadingHoldsEveryQuestionOnce) {
    std::string text = "<Bank>";
    // The names Q0 to Q49 differ, and solution is given alone because a question without it is
    // refused.
    for (int i = 0; i < 50; ++i) text += "<Q" + std::to_string(i) + " solution='a'/>";
    text += "</Bank>";
    QuizBankReading r = ReadQuizBank(text, "Test", true);
    ASSERT_TRUE(r.ok()) << r.error;
    std::vector<std::string> names;
    for (const Quiz& q : r.quizzes) names.emplace_back(q._name);
    // The shuffled order is not fixed, so the test compares the set of names. Sorting puts equal
    // names side by side, which std::unique needs to find them; the count of 50 then rules out a
    // lost question.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::unique(names.begin(), names.end()), names.end());
    EXPECT_EQ(names.size(), 50u);
}

TEST(QuizBank, MalformedFilesAreFaultsNamingTheFileAndPlace) {
    struct Case {
        const char* what;
        std::string text;
        const char* expected;  // part of the fault
    };
    const Case cases[] = {
        {"not XML", "this is not a question file", "Quizzes/XML/Bad"},
        {"broken XML", "<Bank><Q solution='a'></Bank>", "not well-formed"},
        {"empty", "", "Quizzes/XML/Bad"},
        {"no solution", "<Bank>\n<Q1 solution='a'/>\n<Q2 question='x'/></Bank>",
         "line 3: question \"Q2\" has no \"solution\""},
        {"text among the questions", "<Bank><Q1 solution='a'/>stray text<Q2 solution='b'/></Bank>",
         "only question elements"},
        {"CDATA among the questions", "<Bank><![CDATA[x]]></Bank>", "only question elements"},
        {"markup in an answer", "<Bank><Q solution='a' answerC='&lt;b&gt;bold&lt;/b&gt;'/></Bank>",
         "markup in \"answerC\""},
        {"markup in the question",
         "<Bank><Q solution='a' question='&lt;color=#FF0000&gt;'/></Bank>",
         "markup in \"question\""},
        {"too large", "<Bank>" + std::string(10 * 1024 * 1024, ' ') + "</Bank>",
         "a question file may hold"},
    };
    for (const Case& c : cases) {
        QuizBankReading r = ReadQuizBank(c.text, "Quizzes/XML/Bad");
        EXPECT_FALSE(r.ok()) << c.what;
        // A fault gives no partial result: in "no solution" the good Q1 comes before the bad Q2
        // and is still not returned.
        EXPECT_TRUE(r.quizzes.empty()) << c.what;
        EXPECT_NE(r.error.find("Quizzes/XML/Bad"), std::string::npos) << c.what << ": " << r.error;
        EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(QuizBank, ShuffleSwapsFromTheEndAndKeepsEveryItem) {
    // One item and no items are the edge cases: there is nothing to swap, and the call must simply
    // return.
    std::vector<int> single{7};
    TimeSeededShuffle(single);
    EXPECT_EQ(single, std::vector<int>{7});
    std::vector<int> none;
    TimeSeededShuffle(none);
    std::vector<int> many{0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    TimeSeededShuffle(many);
    // The order depends on the time seed, so the test sorts and compares the contents: no number
    // may be lost or doubled.
    std::sort(many.begin(), many.end());
    EXPECT_EQ(many, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
