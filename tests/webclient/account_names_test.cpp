// How account names compare: one name whatever its case and Unicode form, in every script, and
// never two names that a person would read as different.
#include <gtest/gtest.h>

#include "webclient/account_names.h"

namespace AccountNames = trephine::AccountNames;

namespace {

TEST(AccountNames, OneNameWhateverItsCaseAndForm) {
    struct Case {
        const char* a;
        const char* b;
        const char* what;
    };
    const Case same[] = {
        {"ÜNÏ@EXÄMPLE.COM", "ünï@exämple.com", "Latin capitals with diaeresis"},
        {"ÜNÏ@EXÄMPLE.COM", "U\u0308NI\u0308@EXA\u0308MPLE.COM",
         "decomposed (combining diaeresis)"},
        {"u\u0308ni\u0308@exa\u0308mple.com", "ÜNÏ@EXÄMPLE.COM", "decomposed small letters"},
        {"STRASSE@klinik.example", "straße@klinik.example", "full folding of sharp s"},
        {"ẞ@klinik.example", "ss@klinik.example", "capital sharp s"},
        {"ΣΊΣΥΦΟΣ@example.gr", "σίσυφος@example.gr", "Greek, final sigma"},
        {"ПРИМЕР@пример.рф", "пример@ПРИМЕР.РФ", "Cyrillic"},
        {"ԱՐԱՄ@example.am", "արամ@example.am", "Armenian"},
        {"ｅｌｅｎａ@clinic.example", "elena@clinic.example", "full-width letters"},
        {"ﬁlippo@clinic.example", "filippo@clinic.example", "a ligature"},
        {"ele\u00ADna@clinic.example", "elena@clinic.example", "a soft hyphen"},
        {"Åland Islands", "a\u030Aland islands", "a country name"},
        {"K\u212Alinik", "kklinik", "Kelvin sign"},
    };
    for (const Case& c : same) {
        EXPECT_EQ(AccountNames::Key(c.a), AccountNames::Key(c.b)) << c.what;
        // A key is its own key: stored keys stay valid when they are folded again.
        EXPECT_EQ(AccountNames::Key(AccountNames::Key(c.a)), AccountNames::Key(c.a)) << c.what;
    }
    const Case different[] = {
        {"elena@clinic.example", "elana@clinic.example", "another letter"},
        {"émile@clinic.example", "emile@clinic.example", "an accent is not case"},
        {"ünï@exämple.com", "uni@example.com", "nor is a diaeresis"},
        {"elena@clinic.example", "elena@clinic.example.", "a trailing dot"},
        {"\xff@clinic.example", "\xfe@clinic.example", "invalid UTF-8 compares byte for byte"},
    };
    for (const Case& c : different)
        EXPECT_NE(AccountNames::Key(c.a), AccountNames::Key(c.b)) << c.what;
    EXPECT_EQ(AccountNames::Key("\xff@X"), "\xff@X");
}

TEST(AccountNames, LowerCaseLowersEveryScriptAndComposes) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"ÜNÏ@EXÄMPLE.COM", "ünï@exämple.com"},
        {"U\u0308NI\u0308@EXA\u0308MPLE.COM", "ünï@exämple.com"},  // composed as well
        {"Elena.Conti@Clinic.Example", "elena.conti@clinic.example"},
        {"ΣΊΣΥΦΟΣ", "σίσυφοσ"},  // letter by letter: no final-form rule
        {"ПРИМЕР", "пример"},
        {"Straße", "straße"},          // lower case, not folding: ß stays
        {"ｅＬＥＮＡ", "ｅｌｅｎａ"},  // and full-width stays full-width
        {"", ""},
        {"\xff"
         "ABC",
         "\xff"
         "ABC"},  // not UTF-8: left as it is
    };
    for (const Case& c : cases) EXPECT_EQ(AccountNames::LowerCase(c.in), c.out) << c.in;
}

TEST(AccountNames, AnAddressWithAColonCannotSignIn) {
    EXPECT_TRUE(AccountNames::UsableForSignIn("elena@clinic.example"));
    EXPECT_TRUE(AccountNames::UsableForSignIn("ünï@exämple.com"));
    for (const char* e : {"elena:x@clinic.example", "\"a:b\"@clinic.example", "a@[IPv6:::1]", ":"})
        EXPECT_FALSE(AccountNames::UsableForSignIn(e)) << e;
}

}  // namespace
