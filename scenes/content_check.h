// The content check behind `trephine content-check`: what the loaders require of content/ and
// what the scenes need of it.
#pragma once
#include <string>
#include <vector>

namespace trephine {

// One clear line per problem; empty when the content is sound.
std::vector<std::string> CheckContent(const std::string& contentDir);
// The lesson scenes the chapters name that are not built yet ("<chapter>: <scene>"): their cards
// stay disabled; not a fault of the content.
std::vector<std::string> PendingLessonScenes(const std::string& contentDir);
// One line: what was checked.
std::string ContentSummary(const std::string& contentDir);

}  // namespace trephine
