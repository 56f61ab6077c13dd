// Text conversions: camel-case names, the word and digit removal, comma lists, strict numbers and
// the whole-degree angle rule.
#include "catalog/text_format.h"

#include <gtest/gtest.h>

#include <climits>

using namespace trephine;
using namespace trephine::TextFormat;

namespace {

struct NameCase {
    const char* input;
    const char* expected;
};

// Expected values follow the rule case by case: (a) capital + small letter, (b) a capital/digit
// run before capital + small letter or the end, not when only capitals precede it, (c) digits.
TEST(FormatString, CamelCaseSplitsInnerWordsAndNumbers) {
    const NameCase cases[] = {
        {"MiniPterional", "Mini Pterional"},
        {"FarLateral", "Far Lateral"},
        {"TranssphenoidalEndoscopic", "Transsphenoidal Endoscopic"},
        {"SupraorbitalKeyhole", "Supraorbital Keyhole"},
        {"Pterional", "Pterional"},
        {"ABCDef", "ABC Def"},  // leading capitals stay together until the last one
        {"HTMLParser", "HTML Parser"},
        {"myHTMLParser", "my HTML Parser"},
        {"AbCDEf", "Ab CD Ef"},  // run ends before the capital that starts a word
        {"AbCDE", "Ab CDE"},     // run at the end of the text
        {"ABCdE", "AB Cd E"},
        {"ABC", "ABC"},  // only capitals: nothing to split
        {"Label12", "Label 12"},
        {"CR3", "CR 3"},  // digits after leading capitals split by (c) only
        {"AB12", "AB 12"},
        {"AB1C", "AB 1 C"},
        {"A1B", "A 1 B"},
        {"A12", "A 12"},
        {"RetrosigmoidAlt01", "Retrosigmoid Alt 01"},
        {"Ab12Cd", "Ab 12 Cd"},
        {"Test1a", "Test 1a"},  // a run followed by a small letter is not (b)
        {"x9", "x 9"},
        {"3D", "3 D"},  // a digit is not a capital, so (b) applies to "D"
        {"pterionalX", "pterional X"},
        {"Far Lateral", "Far  Lateral"},  // an existing blank is not looked at
        {"AbC\n", "Ab C\n"},              // the end also admits one final line break
        {"\xC3\x9C"
         "berAlles",
         "\xC3\x9C"
         "ber Alles"},  // non-ASCII letters are neither class
        {"\xC3\x84"
         "BC",
         "\xC3\x84 BC"},
        {"A", "A"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatString(c.input, false, false, true), c.expected) << "input: " << c.input;
}

TEST(FormatString, RemovesWordsInOrderThenDigits) {
    EXPECT_EQ(FormatString("Label_FrontalLobe_Left", true, false, true), "Frontal Lobe");
    EXPECT_EQ(FormatString("SkullBase_Clivus02", true, true, true), "Clivus");
    EXPECT_EQ(FormatString("Alt01RightBISDetails", true, false, false), "");
    // "Label" goes before "Left", so removing it can make a "Left" that is removed next...
    EXPECT_EQ(FormatString("LeLabelft", true, false, false), "");
    // ...but each word is removed in one pass, so a word it uncovers stays.
    EXPECT_EQ(FormatString("LLefteft", true, false, false), "Left");
    EXPECT_EQ(FormatString("CR3_12", false, true, false), "CR_");
    EXPECT_EQ(FormatString("label_left", true, false, false), "labelleft");  // case-sensitive
    EXPECT_EQ(FormatString("Label12", false, false, false), "Label12");
}

TEST(TextLists, IntListsAreStrictPerPiece) {
    using V = std::vector<int>;
    EXPECT_EQ(ParseStringIntToList("3,5"), V({3, 5}));
    EXPECT_EQ(ParseStringIntToList("0"), V({0}));
    EXPECT_EQ(ParseStringIntToList("-2,+4,007"), V({-2, 4, 7}));
    EXPECT_EQ(ParseStringIntToList(" 3, 5 "), V({3, 5}));  // blanks around a number are allowed
    EXPECT_EQ(ParseStringIntToList("-2147483648,2147483647"), V({INT_MIN, INT_MAX}));
    for (const char* bad : {"", "3,,5", "3,5,", ",3", "3.5", "2147483648", "-2147483649", "0x10",
                            "1e3", "3 5", "+", "-", "+-3", "five", "3;5"})
        EXPECT_FALSE(ParseStringIntToList(bad).has_value()) << bad;
}

TEST(TextLists, StringListsKeepEveryPieceAsTyped) {
    using V = std::vector<std::string>;
    EXPECT_EQ(ParseStringToStringList("Frontal, Parietal"), V({"Frontal", " Parietal"}));
    EXPECT_EQ(ParseStringToStringList(""), V({""}));
    EXPECT_EQ(ParseStringToStringList("a,,b,"), V({"a", "", "b", ""}));
}

TEST(TextLists, VectorsNeedThreeWholeNumbers) {
    EXPECT_EQ(ParseStringToVector("10,-20,30"), Vector3(10, -20, 30));
    EXPECT_EQ(ParseStringToVector("1,2,3,4"), Vector3(1, 2, 3));  // extra pieces are ignored...
    EXPECT_FALSE(ParseStringToVector("1,2,3,x"));                 // ...but must still be numbers
    for (const char* bad : {"1,2", "1", "", "1,2,x", "1.5,2,3", "1,,3"})
        EXPECT_FALSE(ParseStringToVector(bad).has_value()) << bad;
}

TEST(Numbers, UnsignedRejectsNegativesAndOverflow) {
    EXPECT_EQ(ParseUnsigned("15"), 15u);
    EXPECT_EQ(ParseUnsigned("4294967295"), 4294967295u);
    EXPECT_EQ(ParseUnsigned("-0"), 0u);
    for (const char* bad : {"-1", "4294967296", "99999999999999999999999", "", "1.0", "15abc"})
        EXPECT_FALSE(ParseUnsigned(bad).has_value()) << bad;
}

TEST(Numbers, DecimalsTakeAPointAndAnExponentOnly) {
    struct Case {
        const char* text;
        float value;
    };
    for (const Case& c : {Case{"50", 50},
                          {"12.5", 12.5f},
                          {" 7 ", 7},
                          {"-3.25", -3.25f},
                          {"+2", 2},
                          {"1e2", 100},
                          {"2.5E-1", 0.25f},
                          {".5", 0.5f},
                          {"5.", 5}})
        EXPECT_EQ(ParseDecimal(c.text), c.value) << c.text;
    for (const char* bad : {"", "abc", "1.2.3", "nan", "inf", "infinity", "0x1p3", "1e", "e5", ".",
                            "1e400", "12,5", "12.5f", "- 1", "++1"})
        EXPECT_FALSE(ParseDecimal(bad).has_value()) << bad;
}

TEST(TextConversions, BackslashNBecomesALineBreak) {
    EXPECT_EQ(ReplaceLineBreaks("a\\nb"), "a\nb");
    EXPECT_EQ(ReplaceLineBreaks("\\\\n"), "\\\n");  // pairs are taken left to right
    EXPECT_EQ(ReplaceLineBreaks("end\\"), "end\\");
    EXPECT_EQ(ReplaceLineBreaks("\\t and n"), "\\t and n");
}

TEST(ConvertAngle, WrapsAbove180AndRoundsHalvesToEven) {
    struct Case {
        float in, out;
    };
    for (const Case& c : {Case{270, -90},
                          {180, 180},
                          {180.5f, -180},
                          {-0.5f, 0},
                          {1.5f, 2},
                          {2.5f, 2},
                          {3.5f, 4},
                          {359.6f, 0},
                          {540, 180},
                          {181, -179},
                          {-190, -190},
                          {0, 0},
                          {90.4f, 90}})
        EXPECT_EQ(ConvertAngle(c.in), c.out) << c.in;  // -0 compares equal to 0
}

}  // namespace
