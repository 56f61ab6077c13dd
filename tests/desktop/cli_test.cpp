// The command line: what each option sets, and what a bad one reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/cli.h"

using namespace trephine;

namespace {

// Builds an argv as main would receive it, with the program name first. The pointers refer to the
// strings inside args, so they are collected only after the insertion, which may move the strings,
// and args must stay unchanged until parsing ends.
std::optional<Options> Parse(std::vector<std::string> args, std::string* error) {
    args.insert(args.begin(), "trephine");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
}

TEST(CommandLine, OptionsSetTheirFieldsAndHelpIsNotAnError) {
    std::string error;
    auto o = Parse({"--headless", "--frames", "30", "--size", "900x700", "--set", "a.b=1"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 30);
    EXPECT_EQ(o->width, 900);
    EXPECT_EQ(o->height, 700);
    EXPECT_EQ(o->overrides, std::vector<std::string>{"a.b=1"});
    EXPECT_FALSE(o->help);
    EXPECT_FALSE(o->debug) << "the debug overlay is off unless asked for";
    auto debug = Parse({"--debug", "--headless"}, &error);
    ASSERT_TRUE(debug) << error;
    EXPECT_TRUE(debug->debug);
    EXPECT_TRUE(debug->headless);

    // Help comes back as options with the flag set, so a caller can tell it from an error, which
    // gives no options.
    for (const char* help : {"--help", "-h"}) {
        auto h = Parse({help}, &error);
        ASSERT_TRUE(h) << help;
        EXPECT_TRUE(h->help) << help;
    }
}

TEST(CommandLine, ABadOptionIsNamedWithTheUsage) {
    // In order: a count that is not a number, a size without its height, an override with no key
    // before the equals sign, an unknown option, and an option missing its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--frames", "many"}, {"--size", "900"}, {"--set", "=1"}, {"--wat"}, {"--script"}};
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, &error)) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
        EXPECT_NE(error.find(Usage()), std::string::npos) << args[0];
    }
}

TEST(CommandLine, TheDemoVideoNamesItsMarkerOnlyWithAVideo) {
    std::string error;
    auto o =
        Parse({"markers", "--demo-video", "box.avi", "--demo-marker", "Box_Pterional"}, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->demoVideo, "box.avi");
    EXPECT_EQ(o->demoMarker, "Box_Pterional");
    // Giving --out in place of a video is not enough: the marker option is refused, and the
    // message must name it.
    EXPECT_FALSE(Parse({"markers", "--out", "dir", "--demo-marker", "Box_Pterional"}, &error));
    EXPECT_NE(error.find("--demo-marker"), std::string::npos) << error;
}

}  // namespace
