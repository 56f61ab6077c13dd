/*
 * Checks a content folder against what the scenes need and collects one text line per problem
 * instead of stopping at the first. CheckContent adds the model, chapter, quiz and box checks to
 * the catalog check, runs it, and takes them out again; each check appends to the same problem
 * list. PendingLessonScenes and ContentSummary read the folder themselves, so they point the
 * shared Resources root at it and put the previous root back before returning.
 */
#include "scenes/content_check.h"

#include <algorithm>
#include <sstream>

#include "catalog/catalog_reader.h"
#include "catalog/content_check.h"
#include "catalog/data_types.h"
#include "engine/resources/resources.h"
#include "lessons/chapter_reader.h"
#include "quiz/quiz.h"
#include "quiz/quiz_check.h"
#include "scenes/box_ar_scene.h"
#include "scenes/models/model_check.h"
#include "scenes/models/tns_model.h"
#include "scenes/quiz_scene.h"
#include "scenes/scenes.h"

namespace trephine {

namespace {

// What the craniotomy steps look up in the models for each catalog craniotomy: its flap, skin
// area, bones, deformable structure, operation-field template, cameras and marker hotspots.
void CheckModels(const ContentCheckContext& context, std::vector<std::string>& problems) {
    std::vector<models::CraniotomyModelRequest> requests;
    for (const auto& record : context.catalog.Craniotomies) {
        // A record that is null or not a Craniotomy gives a null cast and is passed over, so it
        // makes no request.
        const auto* c = dynamic_cast<const Craniotomy*>(record.get());
        if (!c) continue;
        models::CraniotomyModelRequest r;
        r.name = c->name;
        r.bonesToHide = c->BonesToHide;
        r.deformStructure = c->deformToDisable;
        // Animations are matched by this key, not by the catalog name, so an animation stored
        // under a name that differs from its key is not found.
        std::string key = models::CraniotomyKey(c->name);
        // The steps take the last animation of that name, as the loader lists them.
        for (const auto& a : context.catalog.Animations) {
            if (a.Name != key) continue;
            // Starting afresh on each match makes the last one win. With two animations of the
            // same key holding three and two markers, the request ends with two hotspots, not
            // five. With no match the hotspots stay empty.
            r.hotspots.clear();
            r.lastMarkerTime = 0;
            for (const auto* list : {&a.openingValues, &a.closingValues})
                for (const auto& m : *list) {
                    r.hotspots.push_back(m.objectToInteract);
                    // The maximum runs over both lists, whatever their order: opening markers up
                    // to 4 and closing markers up to 9 give 9.
                    r.lastMarkerTime = std::max(r.lastMarkerTime, m.time);
                }
        }
        requests.push_back(std::move(r));
    }
    for (auto& line : models::CheckCraniotomyModels(requests)) problems.push_back(std::move(line));
    // The endoscope step's model and its recorded approach against the "Transsphenoidal"
    // markers (the last animation of that name, as the step takes it).
    const AnimationData* tns = nullptr;
    for (const auto& a : context.catalog.Animations)
        if (a.Name == models::kTnsClipName) tns = &a;
    // Without an animation of this name the endoscope model is not checked here, and no line is
    // added for its absence.
    if (tns) {
        std::vector<std::string> hotspots;
        float last = 0;
        for (const auto* list : {&tns->openingValues, &tns->closingValues})
            for (const auto& m : *list) {
                hotspots.push_back(m.objectToInteract);
                last = std::max(last, m.time);
            }
        for (auto& line : models::CheckTnsModel(hotspots, last))
            problems.push_back(std::move(line));
    }
}

// The training chapters: each reads, names catalog craniotomies and existing pictures.
void CheckChapters(const ContentCheckContext& context, std::vector<std::string>& problems) {
    const auto files = Resources::LoadAllText(kChapterFolder);
    if (files.empty()) problems.push_back(std::string(kChapterFolder) + ": no training chapters");
    for (const TextResource& r : files) {
        const std::string file = std::string(kChapterFolder) + "/" + r.name;
        std::unique_ptr<ApproachData> chapter;
        // A chapter that cannot be read costs one line, and the loop goes on, so faults in the
        // other files still show in the same run.
        try {
            chapter = ReadChapter(r.text, file);
        } catch (const ChapterError& e) {
            problems.push_back(e.what());
            continue;
        }
        // An empty name counts as "no picture wanted" and passes; only a name that is given but
        // does not resolve is a problem.
        auto picture = [&](const std::string& name, const std::string& what) {
            if (!name.empty() && !Resources::Resolve(name))
                problems.push_back(file + ": " + what + ": no picture \"" + name + "\"");
        };
        picture(chapter->mentalCover, "mentalCover");
        picture(chapter->hybridCover, "hybridCover");
        picture(chapter->manualCover, "manualCover");
        for (const ApproachData::Series* s :
             {&chapter->mentalTraining, &chapter->hybridTraning, &chapter->manualTraining})
            for (const auto& lesson : *s) {
                const std::string where = lesson->assetName;
                picture(lesson->coverImage, where + ": coverImage");
                picture(lesson->typeImage, where + ": typeImage");
                picture(lesson->whiteTypeImage, where + ": whiteTypeImage");
                picture(lesson->hint.sponsor, where + ": hint.sponsor");
                // As with pictures, an empty file name means the lesson has no questions to look
                // for.
                if (!lesson->quizFilename.empty() &&
                    !Resources::LoadText("Quizzes/XML/" + lesson->quizFilename))
                    problems.push_back(file + ": " + where + ": no question file \"" +
                                       lesson->quizFilename + "\"");
                // Just these two lesson types carry a craniotomy here. For other lessons the
                // string stays empty and the catalog test below is skipped.
                std::string craniotomy;
                if (auto* m = dynamic_cast<const LessonSceneLoader*>(lesson.get()))
                    craniotomy = m->craniotomy;
                if (auto* h = dynamic_cast<const LessonHybridSceneLoader*>(lesson.get()))
                    craniotomy = h->craniotomy;
                // Without a catalog the name cannot be judged, so it is not reported. This jumps
                // to the next lesson, so a check added further down would be skipped as well; put
                // checks that don't depend on the craniotomy above it.
                if (craniotomy.empty() || !context.catalogFound) continue;
                // The comparison is exact and uses the catalog name, not the key: a difference in
                // case or blanks makes the craniotomy unknown.
                const bool known = std::any_of(
                    context.catalog.Craniotomies.begin(), context.catalog.Craniotomies.end(),
                    [&](const auto& c) { return c->name == craniotomy; });
                if (!known)
                    problems.push_back(file + ": " + where + ": craniotomy \"" + craniotomy +
                                       "\" is not in the catalog");
            }
    }
}

// The question files, each long enough for the quiz scene's session, and the scene's own file
// among them.
void CheckQuizzes(const ContentCheckContext& context, std::vector<std::string>& problems) {
    // The session length is passed in so that the banks are measured against the same constant the
    // quiz scene uses.
    CheckQuizBanks(context.contentDir, kQuizSessionLength, problems);
    if (!Resources::LoadText(std::string("Quizzes/XML/") + kDefaultQuizFile))
        problems.push_back(std::string("Quizzes/XML/") + kDefaultQuizFile +
                           ": the quiz scene's question file is missing");
}

}  // namespace

std::vector<std::string> PendingLessonScenes(const std::string& contentDir) {
    RegisterAllScenes();
    std::string previous = Resources::Root();
    Resources::SetRoot(contentDir);
    std::vector<std::string> out;
    for (const TextResource& r : Resources::LoadAllText(kChapterFolder)) {
        // The catch sits inside the loop, so an unreadable chapter is left out of the list while
        // the others are still read and the root is still restored below.
        try {
            auto chapter = ReadChapter(r.text, r.name);
            for (auto& name : PendingScenes(*chapter))
                out.push_back(chapter->assetName + ": " + name);
        } catch (const ChapterError&) {
            // reported by CheckContent
        }
    }
    Resources::SetRoot(previous);
    return out;
}

std::vector<std::string> CheckContent(const std::string& contentDir) {
    RegisterAllScenes();  // the templates the models check instantiates
    // The returned handles are kept to remove exactly these checks afterwards. Left in place, they
    // would be added again by the next call and report each problem twice.
    int models = AddContentCheck(CheckModels);
    int chapters = AddContentCheck(CheckChapters);
    int quizzes = AddContentCheck(CheckQuizzes);
    int boxes = AddContentCheck(CheckBoxArContent);
    std::vector<std::string> problems = CheckCatalogContent(contentDir);
    RemoveContentCheck(boxes);
    RemoveContentCheck(quizzes);
    RemoveContentCheck(chapters);
    RemoveContentCheck(models);
    return problems;
}

// Counts only and judges nothing: the line begins "content ok" whatever the folder holds, so it
// belongs after CheckContent has returned an empty list.
std::string ContentSummary(const std::string& contentDir) {
    std::string previous = Resources::Root();
    Resources::SetRoot(contentDir);
    CatalogData data;
    CatalogReader::LoadResources(data);
    std::size_t questions = 0;
    std::vector<TextResource> banks = Resources::LoadAllText("Quizzes/XML");
    // Questions are summed over the files: two banks of 10 and 15 questions read "2 question files
    // (25 questions)".
    for (const TextResource& bank : banks)
        questions += ReadQuizBank(bank.text, bank.name).quizzes.size();
    const std::size_t chapters = Resources::LoadAllText(kChapterFolder).size();
    // The counts are already held in local variables, so the root can go back before the line is
    // put together.
    Resources::SetRoot(previous);
    std::ostringstream out;
    out << "content ok: " << data.Craniotomies.size() << " craniotomies, " << data.Rois.size()
        << " regions of interest, " << data.Positions.size() << " positions, "
        << data.Animations.size() << " animation marker files, " << banks.size()
        << " question files (" << questions << " questions), " << chapters
        << " training chapters in " << contentDir;
    return out.str();
}

}  // namespace trephine
