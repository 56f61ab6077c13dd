// Chapter texts for the training tests, in the authored format.
#pragma once
#include <string>

#include "tests/support/app_fixture.h"

namespace trephine::testing {

// A chapter ("TNS Test" when `tns`, else "Aneurysm Test") with the given number of lessons per
// series; lesson names read "<Prefix>_<series>_<i>", titles "Lesson <series> <i>".
inline std::string ChapterText(int mental, int hybrid, int manual, bool tns = true) {
    const std::string prefix = tns ? "TNS" : "Aneurysm";
    std::string t =
        "[chapter]\nname = " + prefix + " Test\ntitle = Test chapter\n" +
        "mentalCover = Training/Covers/tns_mental\nhybridCover = Training/Covers/tns_hybrid\n" +
        "manualCover = Training/Covers/tns_manual\nquizAvailable = true\n";
    auto lessons = [&](const char* series, const char* kind, int n, const char* extra) {
        for (int i = 0; i < n; ++i) {
            const std::string k = std::to_string(i);
            t += std::string("\n[lesson]\nname = ") + prefix + "_" + series + "_" + k +
                 "\nseries = " + series + "\nkind = " + kind + "\ntitle = Lesson " + series + " " +
                 k + "\nsubtitle = Subtitle " + k + "\ndescription = Description " + k +
                 "\nquizFilename = Test_Quiz\nsceneToLoad = TNS_Step01\n" +
                 "coverImage = Training/Covers/tns_mental\ntypeImage = Training/Icons/" + series +
                 "\n" + extra +
                 (i + 1 == n && std::string(series) == "manual" ? "isLastManualLesson = true\n"
                                                                : "") +
                 "tip.Pterional = Tip for pterional " + k + "\ntip.MCA = Tip for MCA " + k + "\n";
        }
    };
    lessons("mental", "scene", mental, "craniotomy = Pterional\n");
    lessons("hybrid", "hybrid", hybrid, "craniotomy = Pterional\narView = Bones\n");
    lessons("manual", "video", manual, "clip = Videos/Test\n");
    return t;
}

}  // namespace trephine::testing
