// The AR reference image library: the project's own library reads whole, and each fault of a
// file is named with its entry and field.
#include <gtest/gtest.h>

#include "engine/ar/reference_library.h"
#include "engine/resources/resources.h"
#include "tests/support/engine_fixture.h"

using namespace trephine;
using trephine::testing::EngineTest;

namespace {

// Checks the reading of AR marker images from two sides: the project's own library must load and
// hold usable entries, and small broken JSON texts must be refused with a message that points at
// the fault. Only the first test uses the engine fixture; the parser takes a plain string, so its
// test runs without one.
class ReferenceLibraryTest : public EngineTest {};

TEST_F(ReferenceLibraryTest, TheContentLibraryNamesEveryMarkerWithAWidthAndAPictureThatExists) {
    std::string error;
    auto library = LoadReferenceLibrary(&error);
    ASSERT_TRUE(library) << error;
    // Stops on a short library, since with no entries the loop below would check nothing.
    ASSERT_GE(library->size(), 5u);
    bool aneurysm = false;
    for (const ReferenceImage& image : *library) {
        SCOPED_TRACE(image.name);
        aneurysm = aneurysm || image.name == "AR Aneurysm_Pterional";
        EXPECT_GT(image.widthMeters, 0.05f);
        EXPECT_TRUE(Resources::Resolve(image.picture)) << image.picture;
    }
    EXPECT_TRUE(aneurysm) << "the aneurysm model's marker";
}

TEST(ReferenceLibraryParse, EachFaultNamesItsEntryAndField) {
    struct Case {
        const char* json;
        const char* fault;
    };
    for (const Case& c : {
             Case{"not json", "not JSON"},
             Case{"{}", "no \"images\""},
             Case{R"({"images":[{"widthMeters":0.1,"picture":"p"}]})", "images[0].name"},
             Case{R"({"images":[{"name":"A","widthMeters":0,"picture":"p"}]})",
                  "images[0].widthMeters"},
             Case{R"({"images":[{"name":"A","widthMeters":"wide","picture":"p"}]})",
                  "images[0].widthMeters"},
             Case{R"({"images":[{"name":"A","widthMeters":0.1}]})", "images[0].picture"},
             Case{R"({"images":[{"name":"A","widthMeters":0.1,"picture":"p"},
                                {"name":"A","widthMeters":0.2,"picture":"q"}]})",
                  "images[1].name: \"A\" appears twice"},
         }) {
        SCOPED_TRACE(c.json);
        std::string error;
        EXPECT_FALSE(ParseReferenceLibrary(c.json, &error));
        // The fault is searched for inside the message, so the wording around it may change but
        // this part may not. In the last case index 1 is the later of the two entries named A.
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }
}

}  // namespace
