/*
 * Turns chapter texts into ApproachData records and keeps them for the whole program. Reader goes
 * through a text line by line: chapter fields are stored at once, while lesson fields are gathered
 * until the next section or the end of the text, then checked together and built into one lesson.
 * The first fault throws a ChapterError that names file, line and field, and the chapter is
 * dropped whole. ChapterLibrary reads the folder on first use, logs a faulty chapter and goes on
 * with the next, and turns off the button of lessons whose scene or video isn't there.
 */
#include "lessons/chapter_reader.h"

#include <algorithm>
#include <map>

#include "app/scene_names.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"

namespace trephine {

// The message reads like "a.txt:12: title: empty value"; the parts are also kept apart for
// callers.
ChapterError::ChapterError(const std::string& f, int l, const std::string& fld,
                           const std::string& what)
    : std::runtime_error(f + ":" + std::to_string(l) + ": " + fld + ": " + what),
      file(f),
      field(fld),
      line(l) {}

namespace {

// Stripping "\r" makes files with Windows line endings read the same. A blank string returns
// early, because substr would throw on the npos position.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Text values may carry "\n" for a line break.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // A backslash before another character, or at the very end, is kept as it stands.
        if (s[i] == '\\' && i + 1 < s.size() && s[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// One Reader serves one text: Read doesn't reset the flags, the gathered fields or the names
// already seen.
class Reader {
  public:
    Reader(const std::string& file) : file_(file) {}

    std::unique_ptr<ApproachData> Read(const std::string& text) {
        auto chapter = std::make_unique<ApproachData>();
        // Borrowed for the other methods; the local unique_ptr owns the chapter and frees the
        // half-built one if a fault throws.
        chapter_ = chapter.get();
        std::size_t pos = 0;
        int line = 0;
        while (pos <= text.size()) {
            const auto end = text.find('\n', pos);
            const std::string raw =
                text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
            pos = end == std::string::npos ? text.size() + 1 : end + 1;
            ++line;
            Line(Trim(raw), line);
        }
        Finish(line);
        return chapter;
    }

  private:
    // Being noreturn lets functions such as Flag and ArView end in a call to it without returning
    // a value.
    [[noreturn]] void Fail(int line, const std::string& field, const std::string& what) const {
        throw ChapterError(file_, line, field, what);
    }

    void Line(const std::string& s, int line) {
        // Only a line that starts with # is a comment; a # inside a value belongs to the value.
        if (s.empty() || s[0] == '#') return;
        if (s.front() == '[') {
            if (s == "[chapter]") {
                if (sawChapter_) Fail(line, "[chapter]", "a second chapter section");
                sawChapter_ = true;
            } else if (s == "[lesson]") {
                if (!sawChapter_) Fail(line, "[lesson]", "a lesson before the [chapter] section");
                // Builds the previous lesson from pending_, so it must run before the list is
                // cleared and before lessonLine_ moves on to the new section.
                CloseLesson(line);
                open_ = true;
                lessonLine_ = line;
                pending_.clear();
            } else {
                Fail(line, s, "unknown section (expected [chapter] or [lesson])");
            }
            return;
        }
        // The first = splits the line, so a value may contain more of them.
        const auto eq = s.find('=');
        if (eq == std::string::npos) Fail(line, s, "expected \"field = value\"");
        // The value is trimmed before it is unescaped, so a line break written at its start or end
        // survives.
        const std::string key = Trim(s.substr(0, eq)), value = Unescape(Trim(s.substr(eq + 1)));
        if (key.empty()) Fail(line, "(none)", "a value without a field name");
        if (!sawChapter_) Fail(line, key, "a field before the [chapter] section");
        // Once a lesson is open, every later field belongs to a lesson, so all chapter fields must
        // come before the first [lesson].
        if (open_)
            pending_.push_back({key, value, line});
        else
            ChapterField(key, value, line);
    }

    void ChapterField(const std::string& key, const std::string& value, int line) {
        // The "chapter." prefix must match the one Finish uses to look for missing fields.
        if (!seen_.insert({"chapter." + key, 0}).second) Fail(line, key, "given twice");
        if (key == "name")
            chapter_->assetName = value;
        else if (key == "title")
            chapter_->title = value;
        else if (key == "mentalCover")
            chapter_->mentalCover = value;
        else if (key == "hybridCover")
            chapter_->hybridCover = value;
        else if (key == "manualCover")
            chapter_->manualCover = value;
        else if (key == "quizAvailable")
            chapter_->quizAvailable = Flag(value, key, line);
        else
            Fail(line, key, "unknown chapter field");
        if (value.empty()) Fail(line, key, "empty value");
    }

    bool Flag(const std::string& value, const std::string& key, int line) const {
        if (value == "true") return true;
        if (value == "false") return false;
        Fail(line, key, "expected true or false, found \"" + value + "\"");
    }

    struct Field {
        std::string key, value;
        int line;
    };

    // Finds a field but leaves it in pending_; null if absent. The scan goes on after a match so
    // that a second one is reported, at its own line. The pointer holds until pending_ changes.
    const Field* Take(const std::string& key) const {
        const Field* found = nullptr;
        for (const Field& f : pending_)
            if (f.key == key) {
                if (found) Fail(f.line, key, "given twice");
                found = &f;
            }
        return found;
    }
    std::string Required(const std::string& key) const {
        const Field* f = Take(key);
        // An absent field has no line of its own, so the line of the [lesson] header is reported.
        if (!f) Fail(lessonLine_, key, "missing in the lesson");
        if (f->value.empty()) Fail(f->line, key, "empty value");
        return f->value;
    }
    // An absent field and an empty one give the same empty string.
    std::string Optional(const std::string& key) const {
        const Field* f = Take(key);
        return f ? f->value : std::string();
    }

    // Refuses unknown fields first, then lets the kind choose the class, fills the common fields
    // and files the lesson in its series. The lesson joins the chapter only as the last step,
    // after every check has passed.
    void CloseLesson(int) {
        // True at the first [lesson] and in a chapter without lessons: there is nothing to build
        // yet.
        if (!open_) return;
        open_ = false;
        static const char* known[] = {"name",
                                      "series",
                                      "kind",
                                      "title",
                                      "subtitle",
                                      "description",
                                      "quizFilename",
                                      "sceneToLoad",
                                      "craniotomy",
                                      "arView",
                                      "clip",
                                      "isLastManualLesson",
                                      "coverImage",
                                      "typeImage",
                                      "whiteTypeImage",
                                      "buttonInteractable",
                                      "hint.title",
                                      "hint.sponsor",
                                      "hint.sponsorName"};
        for (const Field& f : pending_) {
            // rfind with position 0 tests for a prefix. These two groups have free endings, so
            // they can't be in the fixed list.
            bool ok = f.key.rfind("tip.", 0) == 0 || f.key.rfind("hintDescription.", 0) == 0;
            for (const char* k : known) ok = ok || f.key == k;
            if (!ok) Fail(f.line, f.key, "unknown lesson field");
            // "tip." alone is 4 characters long, so that size means no name follows.
            if ((f.key.rfind("tip.", 0) == 0 && f.key.size() == 4) || f.key == "hintDescription.")
                Fail(f.line, f.key, "a tip or description without a name");
        }
        const std::string kind = Required("kind");
        std::unique_ptr<OverviewLesson> lesson;
        if (kind == "scene") {
            auto l = std::make_unique<LessonSceneLoader>();
            l->craniotomy = Required("craniotomy");
            lesson = std::move(l);
        } else if (kind == "hybrid") {
            auto l = std::make_unique<LessonHybridSceneLoader>();
            l->craniotomy = Required("craniotomy");
            l->type = ArView(Required("arView"));
            lesson = std::move(l);
        } else if (kind == "video") {
            auto l = std::make_unique<LessonVideoPlayer>();
            l->clip = Optional("clip");
            if (const Field* f = Take("isLastManualLesson"))
                l->isLastManualLesson = Flag(f->value, f->key, f->line);
            lesson = std::move(l);
        } else {
            // Take can't return null here, since Required has already found the field.
            Fail(Take("kind")->line, "kind",
                 "expected scene, hybrid or video, found \"" + kind + "\"");
        }
        OverviewLesson& l = *lesson;
        l.assetName = Required("name");
        l.title = Required("title");
        l.subtitle = Required("subtitle");
        l.chapterDescription = Required("description");
        l.quizFilename = Required("quizFilename");
        l.sceneToLoad = Required("sceneToLoad");
        // A mistyped scene name stops the chapter here, while a planned scene that isn't built yet
        // passes.
        if (!IsTrainingScene(l.sceneToLoad))
            Fail(Take("sceneToLoad")->line, "sceneToLoad",
                 "\"" + l.sceneToLoad + "\" is no scene of the training");
        l.coverImage = Required("coverImage");
        l.typeImage = Required("typeImage");
        l.whiteTypeImage = Optional("whiteTypeImage");
        // Without an image of its own, the white variant falls back to the ordinary type image.
        if (l.whiteTypeImage.empty()) l.whiteTypeImage = l.typeImage;
        // When the field is absent, the lesson keeps its default.
        if (const Field* f = Take("buttonInteractable"))
            l.buttonInteractable = Flag(f->value, f->key, f->line);
        l.hint.title = Optional("hint.title");
        l.hint.sponsor = Optional("hint.sponsor");
        l.hint.sponsorName = Optional("hint.sponsorName");
        for (const Field& f : pending_) {
            // Tips and descriptions don't go through Required, so empty ones are refused here.
            if (f.value.empty() &&
                (f.key.rfind("tip.", 0) == 0 || f.key.rfind("hintDescription.", 0) == 0))
                Fail(f.line, f.key, "empty value");
            // Cuts off the prefix: "tip.Bone" is filed under "Bone". These keys are never looked
            // up with Take, so one may be repeated to give several texts.
            if (f.key.rfind("tip.", 0) == 0) Append(l.hint.possibleTips, f.key.substr(4), f.value);
            if (f.key.rfind("hintDescription.", 0) == 0)
                Append(l.hint.possibleDescriptions, f.key.substr(16), f.value);
        }
        const std::string series = Required("series");
        ApproachData::Series* target = nullptr;
        if (series == "mental") {
            target = &chapter_->mentalTraining;
            l.trainingType = "Mental Training";
        } else if (series == "hybrid") {
            target = &chapter_->hybridTraning;
            l.trainingType = "Hybrid Training";
        } else if (series == "manual") {
            target = &chapter_->manualTraining;
            l.trainingType = "Manual Training";
        } else {
            Fail(Take("series")->line, "series",
                 "expected mental, hybrid or manual, found \"" + series + "\"");
        }
        // The kind has fixed the class and the series the list, so the two must agree: each series
        // takes exactly one kind.
        const bool kindFits = (series == "mental" && kind == "scene") ||
                              (series == "hybrid" && kind == "hybrid") ||
                              (series == "manual" && kind == "video");
        if (!kindFits)
            Fail(Take("kind")->line, "kind", "a " + kind + " lesson in the " + series + " series");
        // Names must be unique in the whole chapter, not just within a series.
        if (!names_.insert({l.assetName, 0}).second)
            Fail(Take("name")->line, "name", "\"" + l.assetName + "\" names two lessons");
        // The ID is the position within the series, counted from 0, so it must be read before the
        // push: the third lesson gets 2.
        l.ID = static_cast<int>(target->size());
        target->push_back(std::move(lesson));
    }

    static void Append(std::vector<TextStructure>& list, const std::string& name,
                       const std::string& text) {
        // Texts with the same name share an entry, and entries keep the order of first appearance:
        // A=x, B=y, A=z gives A with x and z, then B with y.
        for (TextStructure& t : list)
            if (t.name == name) return t.descriptions.push_back(text);
        list.push_back({name, {text}});
    }

    // "Null" is a value to be written out; a missing arView has already failed in Required.
    Session::ArView ArView(const std::string& value) const {
        if (value == "Skin") return Session::ArView::Skin;
        if (value == "Bones") return Session::ArView::Bones;
        if (value == "Animation") return Session::ArView::Animation;
        if (value == "Null") return Session::ArView::Null;
        Fail(Take("arView")->line, "arView", "expected Skin, Bones, Animation or Null");
    }

    void Finish(int line) {
        if (!sawChapter_) Fail(line, "[chapter]", "no [chapter] section");
        // No further section follows the last lesson, so it is closed here.
        CloseLesson(line);
        // quizAvailable isn't in this list and may be left out. Empty values were refused when
        // they were read, so being present is enough.
        for (const char* key : {"name", "title", "mentalCover", "hybridCover", "manualCover"})
            if (!seen_.count(std::string("chapter.") + key))
                Fail(1, key, "missing in the [chapter] section");
    }

    std::string file_;
    ApproachData* chapter_ = nullptr;
    bool sawChapter_ = false, open_ = false;
    int lessonLine_ = 0;
    std::vector<Field> pending_;
    // Both maps serve as sets: only the keys matter, and a failed insert reveals a repeat.
    std::map<std::string, int> seen_, names_;
};

std::vector<std::unique_ptr<ApproachData>>& Library() {
    static std::vector<std::unique_ptr<ApproachData>> chapters;
    return chapters;
}
// Kept apart from the list because a folder without readable chapters leaves the list empty, and
// that must not cause another read on each call.
bool& LibraryRead() {
    static bool read = false;
    return read;
}

}  // namespace

bool IsSceneBuilt(const std::string& sceneName) {
    return Registry::Get().FindScene(sceneName) != nullptr;
}

// Planned scenes count whether built or not; any other name counts only if it is built.
bool IsTrainingScene(const std::string& sceneName) {
    namespace N = SceneNames;
    static const char* const planned[] = {N::AneurysmMentalTraining,
                                          N::AneurysmStep04,
                                          N::AneurysmStep05,
                                          N::TnsStep01,
                                          N::TnsStep02,
                                          N::TnsHybrid,
                                          N::AneurysmArTraining,
                                          N::AneurysmManualTraining,
                                          N::BoxAR,
                                          N::Poster,
                                          N::OneMarker,
                                          N::CraniotomyStep01};
    for (const char* name : planned)
        if (sceneName == name) return true;
    return IsSceneBuilt(sceneName);
}

// Lists each scene once, in the order the mental, hybrid and manual lessons first name it.
std::vector<std::string> PendingScenes(const ApproachData& chapter) {
    std::vector<std::string> out;
    for (const ApproachData::Series* s :
         {&chapter.mentalTraining, &chapter.hybridTraning, &chapter.manualTraining})
        for (const auto& lesson : *s)
            if (!IsSceneBuilt(lesson->sceneToLoad) &&
                std::find(out.begin(), out.end(), lesson->sceneToLoad) == out.end())
                out.push_back(lesson->sceneToLoad);
    return out;
}

std::unique_ptr<ApproachData> ReadChapter(const std::string& text, const std::string& fileName) {
    return Reader(fileName).Read(text);
}

namespace {
// A video lesson whose clip is neither authored nor generated in this build has nothing to play.
bool HasItsVideo(const OverviewLesson& lesson) {
    // The cast gives null for the other kinds of lesson, which need no clip.
    const auto* video = dynamic_cast<const LessonVideoPlayer*>(&lesson);
    return !video || Resources::Resolve(video->clip).has_value();
}
}  // namespace

const std::vector<std::unique_ptr<ApproachData>>& ChapterLibrary::All() {
    auto& chapters = Library();
    if (LibraryRead()) return chapters;
    // Set before the loop, so chapters that fail are not tried again until Reset.
    LibraryRead() = true;
    for (const TextResource& r : Resources::LoadAllText(kChapterFolder)) {
        try {
            auto chapter = ReadChapter(r.text, std::string(kChapterFolder) + "/" + r.name);
            for (ApproachData::Series* s :
                 {&chapter->mentalTraining, &chapter->hybridTraning, &chapter->manualTraining})
                for (auto& lesson : *s)
                    if (!IsSceneBuilt(lesson->sceneToLoad) || !HasItsVideo(*lesson))
                        lesson->buttonInteractable = false;  // its scene or video comes later
            chapters.push_back(std::move(chapter));
        } catch (const ChapterError& e) {
            // Caught per chapter, so one faulty text doesn't keep the others out.
            Log::Error(std::string("Chapter not read: ") + e.what());
        }
    }
    return chapters;
}

// Reads the library if needed. The library keeps ownership, and if two chapters share a name the
// first one read is returned; null if none has it.
ApproachData* ChapterLibrary::Find(const std::string& assetName) {
    for (const auto& c : All())
        if (c->assetName == assetName) return c.get();
    return nullptr;
}

// Destroys the chapters, so pointers from All or Find, and to their lessons, must not be used
// afterwards. The next call to All reads the folder again.
void ChapterLibrary::Reset() {
    Library().clear();
    LibraryRead() = false;
}

}  // namespace trephine
