// Country completion: reading the list, and suggesting and completing on the dashboard's
// registration and profile fields.
#include <gtest/gtest.h>

#include "account/country_selection.h"
#include "account/login.h"
#include "catalog/savings_controller.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "tests/support/app_fixture.h"

using namespace trephine;
using trephine::testing::AppTest;
using Area = ErrorController::ErrorArea;
using Field = ErrorController::ErrorField;

namespace {

// The reader finds country elements at any depth shown here, even inside a group, and keys them by
// lower-cased name. An element without either attribute is skipped, but one with only a name or
// only a code makes the whole list refused. So do two names that give the same key, such as Peru
// and PERU.
TEST(CountryList, ReadsEveryCountryElementAndRefusesBrokenLists) {
    struct Case {
        const char* xml;
        std::vector<std::string> keys;  // empty with ok false: refused
        bool ok;
    };
    const Case cases[] = {
        {R"(<countries><country name="Italy" alpha-2="IT"/><group><country name="Åland Islands" alpha-2="AX"/></group></countries>)",
         {"italy", "åland islands"},
         true},
        {R"(<countries><country/><country name="Peru" alpha-2="PE"/></countries>)", {"peru"}, true},
        {R"(<countries><country name="Peru"/></countries>)", {}, false},
        {R"(<countries><country alpha-2="PE"/></countries>)", {}, false},
        {R"(<countries><country name="Peru" alpha-2="PE"/><country name="PERU" alpha-2="XX"/></countries>)",
         {},
         false},
        // the same name in another Unicode form (a combining ring) is the same name
        {R"(<countries><country name="Åland" alpha-2="AX"/><country name="A&#x30A;LAND" alpha-2="XX"/></countries>)",
         {},
         false},
        {R"(<countries><country name="Peru")", {}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        std::string error;
        auto read = CountrySelection::ReadCountries(c.xml, &error);
        // An assertion and not an expectation, because the code below dereferences the result and
        // an empty optional must not get that far.
        ASSERT_EQ(read.has_value(), c.ok) << c.xml << " " << error;
        if (!c.ok) {
            // A refusal has to come with a reason, whatever its wording.
            EXPECT_FALSE(error.empty());
            continue;
        }
        std::vector<std::string> keys;
        for (const auto& entry : *read) keys.push_back(entry.first);
        EXPECT_EQ(keys, c.keys) << c.xml;
    }
    // The key is lower-cased for matching while completeName keeps the list's spelling: key
    // "italy", name "Italy". The call also shows that the error argument may be left out and that
    // the root element's name does not matter.
    auto italy = CountrySelection::ReadCountries(R"(<c><country name="Italy" alpha-2="IT"/></c>)");
    EXPECT_EQ((*italy)[0].second.completeName, "Italy");
    EXPECT_EQ((*italy)[0].second.code, "IT");
}

// Runs the completion on the real dashboard and records the two events it raises: country codes in
// selected, error reports in reported. The tests compare these records with what the fields show.
class CountryFields : public AppTest {
  protected:
    void SetUp() override {
        engine->LoadSceneNow("NS_Dashboard");
        SavingsController::Instance().SetDisclaimerValueToTrue();
        Frames(2);
        countries = FindObjectOfType<CountrySelection>();
        ASSERT_NE(countries, nullptr);
        // The expected suggestions below are names from the real list, so a short or unread list
        // should stop the test here and not as a puzzling mismatch later.
        ASSERT_GT(countries->references.size(), 200u) << "the real list was read";
        codes = countries->OnCountrySelected.Subscribe(
            [this](const std::string& c) { selected.push_back(c); });
        errors = countries->OnErrorSend.Subscribe(
            [this](Area a, Field f) { reported.emplace_back(a, f); });
        // The registration panel open, as its button does.
        countries->login->OnFlowChange.Raise(CountrySelection::State::Register);
        FindObject("RegistrationParent")->SetActive(true);
    }
    int Run(const std::string& script) { return RunScript(script); }
    // The trailing underscore keeps the name apart from Field, the alias for the error field enum
    // above.
    std::string Field_(const char* name) {
        return FindObject(name)->GetComponent<InputField>()->text();
    }
    // The suggestion lives in a Text object of its own, beside the input field, so it can be
    // checked without touching what the user typed.
    std::string Suggestion(const char* name) {
        return FindObject(name)->GetComponent<Text>()->text();
    }

    CountrySelection* countries = nullptr;
    std::vector<std::string> selected;
    std::vector<std::pair<Area, Field>> reported;
    Subscription codes, errors;
};

TEST_F(CountryFields, SuggestsInListOrderAndCompletesAsTheListWritesIt) {
    struct Case {
        const char* typed;
        const char* suggestion;  // after typing, and the field once editing ends
        const char* code;
    };
    // Matching ignores case and Unicode form, but the result is spelled as in the list. "Ba" gives
    // the suggestion Bahamas, then the field text Bahamas once editing ends, and the code BS. In
    // the combining-ring row the escape takes exactly four hex digits, so the text is A, U+030A,
    // then LAND.
    const Case cases[] = {
        {"a", "Afghanistan", "AF"},  // the first of the list beginning with it
        {"Ba", "Bahamas", "BS"},     // letters that come back later in the name
        {"ITALY", "Italy", "IT"},
        {"germany", "Germany", "DE"},
        {"åland", "Åland Islands", "AX"},
        {"A\u030ALAND", "Åland Islands", "AX"},  // capitals with a combining ring
        {"ｇｅｒ", "Germany", "DE"},             // full-width letters
    };
    for (const Case& c : cases) {
        // Emptied for each case so that front() below is this case's code and not one left from
        // the row before.
        selected.clear();
        ASSERT_EQ(Run(std::string("type Register_Country \"") + c.typed + "\"\n"), 0)
            << scriptErrors;
        EXPECT_EQ(Suggestion("Register_AC"), c.suggestion) << c.typed;
        ASSERT_EQ(Run("end-edit Register_Country\n"), 0) << scriptErrors;
        EXPECT_EQ(Field_("Register_Country"), c.suggestion) << c.typed;
        EXPECT_EQ(Suggestion("Register_AC"), "");
        ASSERT_FALSE(selected.empty()) << c.typed;
        // Only the first code is compared; further events raised in the same case would not fail
        // the test.
        EXPECT_EQ(selected.front(), c.code);
    }
}

TEST_F(CountryFields, TheSuggestionClosesWithTheEditingAndFollowsOnlyTyping) {
    ASSERT_EQ(Run("type Register_Country germ\n"), 0) << scriptErrors;
    EXPECT_EQ(Suggestion("Register_AC"), "Germany");
    // Focus taken by another field ends the editing: the field is completed, the suggestion gone.
    ASSERT_EQ(Run("click InputField_Position\nexpect-text Register_AC \"\"\n"
                  "expect-text Register_Country Germany\n"),
              0)
        << scriptErrors;
    // Text the app puts into a field (the profile filled from the account) is not typing: no
    // suggestion opens and nothing is reported.
    reported.clear();
    countries->login->OnFlowChange.Raise(CountrySelection::State::Edit);
    auto* profileCountry = FindObject("Edit_Country")->GetComponent<InputField>();
    // Each value would cause a reaction if it counted as typing: "italy" would open a suggestion,
    // while the empty text and "Atlantis" would be reported as unknown.
    for (const char* stored : {"italy", "", "Atlantis"}) {
        profileCountry->SetText(stored);
        EXPECT_EQ(Suggestion("Edit_AC"), "") << stored;
    }
    EXPECT_TRUE(reported.empty());
}

TEST_F(CountryFields, UnknownTextIsReportedAndNotCompleted) {
    ASSERT_EQ(Run("type Register_Country ita\n"), 0) << scriptErrors;
    EXPECT_EQ(Suggestion("Register_AC"), "Italy");
    // Drops whatever came before, so that the report read below belongs to "itax".
    reported.clear();
    ASSERT_EQ(Run("type Register_Country itax\nend-edit Register_Country\n"), 0) << scriptErrors;
    EXPECT_EQ(Field_("Register_Country"), "itax")
        << "an earlier suggestion does not replace unknown text";
    EXPECT_EQ(reported.back(), (std::pair{Area::Register, Field::Country}));
    // selected is not cleared anywhere in this test, so this also covers the earlier "ita":
    // showing a suggestion must not announce a country code by itself.
    EXPECT_TRUE(selected.empty());
    // Empty text reports too.
    reported.clear();
    // Called directly, so the whole record can be compared: one report, for the registration area
    // that SetUp chose.
    countries->CheckForMatches("");
    EXPECT_EQ(reported, (std::vector<std::pair<Area, Field>>{{Area::Register, Field::Country}}));
    // The error display marks the field and says why.
    Frames(40);
    countries->CheckForMatches("zz");
    // Colour and message are read straight after the call with no frame in between, so the error
    // display has to react while the event is being raised.
    EXPECT_EQ(FindObject("Register_Country")->GetComponent<Image>()->color(),
              FindObjectOfType<ErrorController>()->errorImage.color);
    EXPECT_EQ(FindObject("Text_RegisterError")->GetComponent<Text>()->text(),
              ErrorController::kCountryMessage);
}

TEST_F(CountryFields, TheProfilePanelHasItsOwnPair) {
    countries->login->OnFlowChange.Raise(CountrySelection::State::Edit);
    // SetUp left the registration panel open, so the panels are swapped by hand once the event has
    // switched the pair.
    FindObject("RegistrationParent")->SetActive(false);
    FindObject("EditParent")->SetActive(true);
    ASSERT_EQ(Run("type Edit_Country fra\n"), 0) << scriptErrors;
    EXPECT_EQ(Suggestion("Edit_AC"), "France");
    // The registration pair must stay untouched, which shows that the suggestion follows the
    // chosen state and is not written to both panels.
    EXPECT_EQ(Suggestion("Register_AC"), "");
    ASSERT_EQ(Run("end-edit Edit_Country\n"), 0) << scriptErrors;
    EXPECT_EQ(Field_("Edit_Country"), "France");
    // No clearing is needed before this: each test gets a fresh fixture, so the first code
    // recorded is the one for France.
    EXPECT_EQ(selected.front(), "FR");
    // An unknown country marks the profile's own field, where the user is typing.
    Frames(40);
    reported.clear();
    ASSERT_EQ(Run("type Edit_Country zz\n"), 0) << scriptErrors;
    // The comparison takes in the whole record, so typing "zz" must give exactly one report, and
    // it must name the Edit area.
    EXPECT_EQ(reported, (std::vector<std::pair<Area, Field>>{{Area::Edit, Field::Country}}));
    auto* errors = FindObjectOfType<ErrorController>();
    EXPECT_EQ(FindObject("Edit_Country")->GetComponent<Image>()->color(), errors->errorImage.color);
    // The other panel's field is checked too, because a display that ignored the reported area
    // could mark both fields and still pass the line above.
    EXPECT_NE(FindObject("Register_Country")->GetComponent<Image>()->color(),
              errors->errorImage.color);
    EXPECT_EQ(FindObject("Text_EditError")->GetComponent<Text>()->text(),
              ErrorController::kCountryMessage);
}

}  // namespace
