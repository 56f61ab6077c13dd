// The chapter files: the authored chapters read whole, and every fault named by file, line and
// field; the bookmark's moves at the ends of a series.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "lessons/chapter_reader.h"
#include "tests/lessons/lesson_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;

namespace {

// Checks the chapter reader from three sides: the authored chapters load complete and consistent,
// damaged text raises a ChapterError that points at the fault, and a Bookmark steps through the
// lessons that were read. The fault tests start from good text, made by ChapterText or loaded from
// the chapter folder, damage one spot and look at the line and field the error gives. The bookmark
// holds plain pointers into the chapter that ReadChapter hands back, so that chapter has to stay
// alive while the bookmark is used.
class ChapterReader : public AppTest {};

TEST_F(ChapterReader, TheAuthoredChaptersReadWithTheirThreeSeries) {
    const auto& chapters = ChapterLibrary::All();
    ASSERT_EQ(chapters.size(), 2u);
    for (const auto& c : chapters) {
        SCOPED_TRACE(c->assetName);
        EXPECT_FALSE(c->mentalTraining.empty());
        EXPECT_FALSE(c->hybridTraning.empty());
        EXPECT_FALSE(c->manualTraining.empty());
        for (const auto* s : {&c->mentalTraining, &c->hybridTraning, &c->manualTraining})
            for (std::size_t i = 0; i < s->size(); ++i) {
                const OverviewLesson& l = *(*s)[i];
                // IDs start at 0 in each series and equal the lesson's position, so inserting a
                // lesson in the middle of a series shifts the ID expected of those after it.
                EXPECT_EQ(l.ID, static_cast<int>(i)) << l.assetName;
                EXPECT_FALSE(l.quizFilename.empty()) << l.assetName;
                EXPECT_FALSE(l.hint.possibleTips.empty()) << l.assetName;
                // A card can be started once its lesson scene is built and, for a video
                // lesson, its clip is there; the others wait for theirs.
                const auto* video = dynamic_cast<const LessonVideoPlayer*>(&l);
                EXPECT_EQ(l.buttonInteractable, Registry::Get().FindScene(l.sceneToLoad) != nullptr &&
                                                    (!video || Resources::Resolve(video->clip)))
                    << l.assetName;
            }
        // Holds only when the manual series ends in a video lesson that also carries the flag.
        EXPECT_TRUE(
            dynamic_cast<LessonVideoPlayer*>(c->manualTraining.back().get())->isLastManualLesson);
    }
    const ApproachData* aneurysm = ChapterLibrary::Find("Aneurysm Approach");
    ASSERT_NE(aneurysm, nullptr);
    // Index 1 is the second hybrid lesson. The cast gives null for another kind of lesson, which
    // the assertion stops before the view is read.
    const auto* hybrid = dynamic_cast<LessonHybridSceneLoader*>(aneurysm->hybridTraning[1].get());
    ASSERT_NE(hybrid, nullptr);
    EXPECT_EQ(hybrid->type, Session::ArView::Bones);
    EXPECT_EQ(aneurysm->mentalTraining[3]->hint.possibleDescriptions.size(), 4u);  // one per case
}

TEST_F(ChapterReader, FaultsNameTheFileTheLineAndTheField) {
    const std::string good = trephine::testing::ChapterText(1, 1, 1);
    struct Case {
        const char* what;
        std::string text;
        int line;
        const char* field;
    };
    // Changes the first match only. If the fixture's wording drifts and the text is not found,
    // std::string::replace throws, so a case cannot quietly run on undamaged text.
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        t.replace(t.find(from), from.size(), to);
        return t;
    };
    auto lineOf = [&](const std::string& text, const std::string& part) {
        return 1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find(part), '\n'));
    };
    // Each of the three lessons has this line; only the first, in the mental lesson, is changed.
    const std::string unknownScene =
        replace("sceneToLoad = TNS_Step01", "sceneToLoad = NS_Nowhere");
    const std::string badKind = replace("kind = hybrid", "kind = poster");
    // The kind is one the reader knows, but not for this series. The hybrid lesson precedes the
    // manual one in the text, so searching for "kind = video" finds the changed line first.
    const std::string wrongSeries = replace("kind = hybrid", "kind = video");
    const std::string unknownField = replace("subtitle = Subtitle 0", "subtitel = Subtitle 0");
    // A dropped line leaves nothing to point at, so the error is expected at the header of the
    // lesson that lacks the field.
    const std::string noTitle = replace("title = Lesson mental 0\n", "");
    const std::string badFlag = replace("quizAvailable = true", "quizAvailable = yes");
    const Case cases[] = {
        {"unknown scene", unknownScene, lineOf(unknownScene, "NS_Nowhere"), "sceneToLoad"},
        {"unknown kind", badKind, lineOf(badKind, "poster"), "kind"},
        {"kind of another series", wrongSeries, lineOf(wrongSeries, "kind = video"), "kind"},
        {"misspelt field", unknownField, lineOf(unknownField, "subtitel"), "subtitel"},
        {"missing title", noTitle, lineOf(noTitle, "[lesson]"), "title"},
        {"bad flag", badFlag, lineOf(badFlag, "yes"), "quizAvailable"},
        {"no chapter", "[lesson]\nname = x\n", 1, "[lesson]"},
        {"not a field", "[chapter]\nname\n", 2, "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadChapter(c.text, "Training/Chapters/test");
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "read without an error";
        } catch (const ChapterError& e) {
            EXPECT_EQ(e.file, "Training/Chapters/test");
            EXPECT_EQ(e.line, c.line) << e.what();
            EXPECT_EQ(e.field, c.field) << e.what();
        }
    }
}

TEST_F(ChapterReader, EveryLineDroppedOrCutReadsOrNamesALineOfTheText) {
    const std::string text = *Resources::LoadText(std::string(kChapterFolder) + "/tns_approach");
    // Offsets at which lines begin. After a final newline the last entry equals the text's size,
    // and the loop below uses it only as the end of the line before.
    std::vector<std::size_t> starts{0};
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n') starts.push_back(i + 1);
    int errors = 0;
    for (std::size_t k = 0; k + 1 < starts.size(); ++k) {
        const std::string dropped = text.substr(0, starts[k]) + text.substr(starts[k + 1]);
        // Ends the text halfway through line k. A line of 20 characters, newline included, keeps
        // 10; a blank line keeps none, so the text stops right after the line before it.
        const std::string cut = text.substr(0, starts[k] + (starts[k + 1] - starts[k]) / 2);
        for (const std::string* variant : {&dropped, &cut}) {
            // Text that ends in a newline counts one extra, empty line, which leaves room for an
            // error reported at the very end.
            const int lines =
                1 + static_cast<int>(std::count(variant->begin(), variant->end(), '\n'));
            try {
                // Reading without an error is accepted too. Any exception other than ChapterError
                // escapes the catch and fails the test.
                ReadChapter(*variant, "t");
            } catch (const ChapterError& e) {
                ++errors;
                EXPECT_GE(e.line, 1) << e.what();
                EXPECT_LE(e.line, lines) << e.what();
                EXPECT_FALSE(e.field.empty()) << e.what();
            }
        }
    }
    EXPECT_GT(errors, 50);  // most required lines are missed when dropped
}

TEST_F(ChapterReader, TheBookmarkMovesWithinASeriesAndStaysAtItsEnds) {
    auto chapter = ReadChapter(trephine::testing::ChapterText(3, 2, 2), "test");
    Bookmark b;
    b.SetNextLesson();  // no chapter: nothing
    EXPECT_EQ(b.currentLesson, nullptr);
    b.chapter = chapter.get();
    b.SetPreviousLesson();  // no lesson: the first mental one, either way
    EXPECT_EQ(b.currentLesson, chapter->mentalTraining[0].get());
    b.currentLesson = nullptr;
    b.SetNextLesson();
    EXPECT_EQ(b.currentLesson, chapter->mentalTraining[0].get());
    b.SetPreviousLesson();  // the first lesson stays
    EXPECT_EQ(b.currentLesson, chapter->mentalTraining[0].get());
    // Two moves from index 0 reach index 2, the last of three mental lessons.
    b.SetNextLesson();
    b.SetNextLesson();
    EXPECT_EQ(b.currentLesson, chapter->mentalTraining[2].get());
    b.SetNextLesson();  // the last stays: the next series is the pop-up's
    EXPECT_EQ(b.currentLesson, chapter->mentalTraining[2].get());
    // Ending the mental series is not enough: the answer turns true only at the second of the two
    // manual lessons.
    EXPECT_FALSE(b.IsTheLastLesson());
    b.currentLesson = chapter->manualTraining[0].get();
    EXPECT_FALSE(b.IsTheLastLesson());
    b.SetNextLesson();
    EXPECT_EQ(b.currentLesson, chapter->manualTraining[1].get());
    EXPECT_TRUE(b.IsTheLastLesson());
    b.SetPreviousLesson();
    EXPECT_EQ(b.currentLesson, chapter->manualTraining[0].get());
    LessonSceneLoader stranger;  // in none of the series: nothing moves
    b.currentLesson = &stranger;
    b.SetNextLesson();
    EXPECT_EQ(b.currentLesson, &stranger);
}

}  // namespace
