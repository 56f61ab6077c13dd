// The whole content check: the catalog's rules and what the scenes' models need of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "scenes/content_check.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace fs = std::filesystem;

namespace {

// Runs the content check on damaged copies of the shipped content and compares the problems it
// reports. Each test gets its own temporary copy from the constructor, spoils it through Replace
// or by writing new files, and only then calls CheckContent on it; the destructor removes the
// copy. The first test instead checks the shipped folder itself and expects no problem at all.
class ContentCheck : public EngineTest {
protected:
    // The random number in the folder's name keeps tests that run at the same time out of each
    // other's copies.
    ContentCheck() {
        dir = fs::temp_directory_path() / ("trephine-content-" + std::to_string(std::random_device{}()));
        fs::copy(trephine::testing::ContentDir(), dir, fs::copy_options::recursive);
    }
    ~ContentCheck() override {
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // Changes the first occurrence only. If the text is not there, the assertion fails and ends
    // this method, but the calling test goes on.
    void Replace(const std::string& file, const std::string& from, const std::string& to) {
        fs::path p = dir / file;
        std::ifstream in(p);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        auto at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
        // The temporary stream is closed at the end of this statement, so the new text is on disk
        // before the check reads it.
        std::ofstream(p) << text;
    }
    fs::path dir;
};

TEST_F(ContentCheck, TheShippedContentIsSound) {
    auto problems = CheckContent(trephine::testing::ContentDir());
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST_F(ContentCheck, QuestionFilesWithUnplayableQuestionsAreReported) {
    const std::string bank = "Quizzes/XML/Quiz_Aneurysm.xml";
    Replace(bank, "<Aneurysm_Overview_02", "<Aneurysm_Overview_01");
    Replace(bank, "solution=\"d\"", "solution=\"e\"");
    Replace(bank, "answerA=\"At the basilar apex\"", "");
    // This one file accounts for two of the six problems: it belongs to no question and it is not
    // an image.
    std::ofstream(dir / "Quizzes/Images/No_Such_Question.png") << "not a picture";
    std::ofstream(dir / "Quizzes/XML/Quiz_Short.xml") << "<Q><One solution='a'/>text</Q>";
    auto problems = CheckContent(dir.string());
    auto has = [&](const std::string& text) {
        return std::any_of(problems.begin(), problems.end(),
                           [&](const std::string& p) { return p.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(has("Quizzes/XML/Quiz_Aneurysm: question \"Aneurysm_Overview_01\" appears twice"));
    EXPECT_TRUE(has("\"solution\" must be a, b, c or d"));
    EXPECT_TRUE(has("question \"Aneurysm_Overview_01\": no \"answerA\""));
    EXPECT_TRUE(has("Quizzes/Images/No_Such_Question: a picture for no question of any bank"));
    EXPECT_TRUE(has("Quizzes/Images/No_Such_Question\": not a PNG or JPEG"));
    EXPECT_TRUE(has("Quizzes/XML/Quiz_Short, line 1: only question elements"));
    // The exact count shows that no fault sets off a second, misleading message.
    EXPECT_EQ(problems.size(), 6u) << problems.front();
}

TEST_F(ContentCheck, AnAneurysmCaseWithoutTheDissectionLessonsDescriptionIsReported) {
    Replace("Training/Chapters/aneurysm_approach.txt", "hintDescription.BasilarTip = Open",
            "hintDescription.Basilar = Open");
    // Replace stops at the first match, so the second description needs its own call. With both
    // renamed, no entry for BasilarTip is left.
    Replace("Training/Chapters/aneurysm_approach.txt", "hintDescription.BasilarTip = Expose",
            "hintDescription.Basilar = Expose");
    auto problems = CheckContent(dir.string());
    // The message is evaluated on failure, also for an empty list, where front() would be
    // undefined.
    ASSERT_EQ(problems.size(), 1u) << (problems.empty() ? "" : problems.front());
    EXPECT_EQ(problems.front(),
              "Training/Chapters/aneurysm_approach: Aneurysm_Mental_04: no "
              "hintDescription.BasilarTip for the case the lesson follows");
}

TEST_F(ContentCheck, ACraniotomyTheModelsDoNotKnowIsReportedPieceByPiece) {
    Replace("XML_Files/NS_Craniotomies.xml", "Name=\"Retrosigmoid\"", "Name=\"Keyhole\"");
    auto problems = CheckContent(dir.string());
    auto has = [&](const std::string& text) {
        for (const auto& p : problems)
            if (p.find(text) != std::string::npos) return true;
        return false;
    };
    // One unknown name is reported once for each piece derived from it.
    EXPECT_TRUE(has("no bone flap CR_Keyhole"));
    EXPECT_TRUE(has("no skin area Hole_Keyhole"));
    EXPECT_TRUE(has("no operation-field template 3D_Animations/Keyhole"));
    EXPECT_TRUE(has("has no animation \"Keyhole\""));
}

}  // namespace
