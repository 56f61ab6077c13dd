/*
 * Loads each question file and reports what would keep it from being played: a failed reading, too
 * few questions, repeated names, missing texts or no valid solution. While doing so it gathers the
 * question names of all readable banks, and the picture check afterwards compares the image files
 * with that set. Problems are appended and checking goes on, so one run lists as many as it can.
 */
#include "quiz/quiz_check.h"

#include <filesystem>
#include <set>

#include "engine/render/texture.h"
#include "engine/resources/resources.h"
#include "quiz/quiz.h"
#include "quiz/quiz_controller.h"

namespace trephine {

namespace {

void CheckQuestion(const std::string& file, const Quiz& q, std::vector<std::string>& problems) {
    std::string where = file + ": question \"" + std::string(q._name) + "\"";
    if (q.solution == Quiz::Solution::Null)
        problems.push_back(where + ": \"solution\" must be a, b, c or d");
    if (q.question.empty()) problems.push_back(where + ": no \"question\" text");
    // The index picks the letter for the message: i = 2 reports "answerC". An absent answer and an
    // empty one count alike.
    for (int i = 0; i < 4; ++i)
        if (!q.possibileAnswers[i] || q.possibileAnswers[i]->empty())
            problems.push_back(where + ": no \"answer" + std::string(1, "ABCD"[i]) + "\"");
}

}  // namespace

void CheckQuizBanks(const std::string& contentDir, int sessionLength,
                    std::vector<std::string>& problems) {
    const std::string folder = std::string(Quiz_Controller::kFolder);
    std::set<std::string> names;
    // Drops the folder's trailing slash: "Quizzes/XML/" is looked up as "Quizzes/XML".
    std::vector<TextResource> banks = Resources::LoadAllText(folder.substr(0, folder.size() - 1));
    if (banks.empty()) problems.push_back(folder + ": no question files");
    for (const TextResource& bank : banks) {
        std::string file = folder + bank.name;
        QuizBankReading reading = ReadQuizBank(bank.text, file);
        if (!reading.ok()) {
            problems.push_back(reading.error);
            continue;
        }
        if (static_cast<int>(reading.quizzes.size()) < sessionLength)
            problems.push_back(file + ": " + std::to_string(reading.quizzes.size()) +
                               " questions, fewer than the " + std::to_string(sessionLength) +
                               " of a session");
        // Repeats are judged within one bank only; two banks may share a question name.
        std::set<std::string> inFile;
        for (const Quiz& q : reading.quizzes) {
            std::string name(q._name);
            if (!inFile.insert(name).second)
                problems.push_back(file + ": question \"" + name + "\" appears twice");
            names.insert(name);
            CheckQuestion(file, q, problems);
        }
    }
    // Pictures are found by question name: one that names no question is never shown.
    std::error_code ec;
    const std::filesystem::path images =
        std::filesystem::path(contentDir) / Quiz_Controller::kImageFolder;
    // With ec, a folder that cannot be opened yields an end iterator instead of an exception, and
    // the loop is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(images, ec)) {
        if (!entry.is_regular_file()) continue;
        std::string stem = entry.path().stem().string();
        std::string name = std::string(Quiz_Controller::kImageFolder) + stem;
        // Question names carry no folder or extension, hence the bare stem here, while loading
        // needs the folder in front.
        if (!names.count(stem))
            problems.push_back(name + ": a picture for no question of any bank");
        std::string error;
        if (!Pictures::Load(name, &error)) problems.push_back(error);
    }
}

}  // namespace trephine
