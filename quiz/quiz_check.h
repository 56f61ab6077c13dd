// The content check of the question files: every bank under Quizzes/XML/ reads, and every
// question in it can be played; every question picture belongs to a question and decodes.
#pragma once
#include <string>
#include <vector>

namespace trephine {

// One line per problem into `problems`, naming the file and the question. A bank with fewer than
// `sessionLength` questions cannot fill a session.
void CheckQuizBanks(const std::string& contentDir, int sessionLength,
                    std::vector<std::string>& problems);

}  // namespace trephine
