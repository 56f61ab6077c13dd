/*
 * Checks how script text becomes a list of commands, each with its source line, string arguments
 * and numbers. Both tests pass whole scripts to ParseScript and look only at the value it returns,
 * so no scene or app is needed. One script covers accepted forms; the other test feeds in broken
 * scripts and expects an error and no commands.
 */
#include <gtest/gtest.h>

#include "desktop/script.h"

using namespace trephine;

TEST(ScriptParse, ReadsEveryFormAndSkipsComments) {
    auto s = ParseScript(
        "# a comment\n"
        "load NS_Palomir 1 Marker\n"
        "\n"
        "frames 10\n"
        "type \"Login Field\" hello world \n"
        "expect-text PopUpDisclaimer/txt \"Exit this Module?\"\n"
        "drag 10 20 30.5 40 0.5\n"
        "toggle Toggle_LeftRight on\r\n"
        "expect-text Text_Error \"\"\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.commands.size(), 7u);
    EXPECT_EQ(s.commands[0].args[0], "NS_Palomir 1 Marker");
    EXPECT_EQ(s.commands[0].line, 2);
    EXPECT_EQ(s.commands[1].numbers[0], 10);
    EXPECT_EQ(s.commands[2].args, (std::vector<std::string>{"Login Field", "hello world"}));
    EXPECT_EQ(s.commands[3].args[1], "Exit this Module?");
    EXPECT_EQ(s.commands[4].numbers, (std::vector<double>{10, 20, 30.5, 40, 0.5}));
    // This line ended in \r\n; the carriage return must not stay on the last argument.
    EXPECT_EQ(s.commands[5].args, (std::vector<std::string>{"Toggle_LeftRight", "on"}));
    EXPECT_EQ(s.commands[6].args, (std::vector<std::string>{"Text_Error", ""}));
}

TEST(ScriptParse, MalformedLinesFailBeforeAnythingRuns) {
    // The message is only a fragment that the error must contain.
    struct Case {
        const char* script;
        const char* message;
    } cases[] = {
        {"frames 1\nfly away\n", "line 2: unknown command \"fly\""},
        {"seconds ten\n", "line 1: \"ten\" is not a number"},
        {"frames 1.5\n", "not a whole number"},
        {"toggle X maybe\n", "expected on or off"},
        {"online yes\n", "expected true or false"},
        {"click\n", "missing argument"},
        {"click A B\n", "too many arguments"},
        {"type \"A B hello\n", "unclosed quote"},
        {"load\n", "missing text"},
        {"drag 1 2 3 4\n", "missing argument"},
        {"seconds inf\n", "\"inf\" is not a number"},
        {"drag 1 2 nan 4 0.5\n", "\"nan\" is not a number"},
        {"frames 1e10\n", "not a whole number from 0 to 2147483647"},
    };
    for (const auto& c : cases) {
        auto s = ParseScript(c.script);
        EXPECT_FALSE(s.ok()) << c.script;
        EXPECT_NE(s.error.find(c.message), std::string::npos) << s.error;
        // The first case starts with a valid "frames 1", and even that command is not handed back.
        EXPECT_TRUE(s.commands.empty());
    }
}
