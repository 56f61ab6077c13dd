// Country completion for the registration and profile forms: while the user types, suggests the
// first listed country whose name begins with the text (as the list writes it), completes the
// field with that name when editing ends, and reports an unknown country through IError. Names
// compare as account names do (any case, any Unicode form). The list is the text resource
// "XML_Files/Country".
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/error_controller.h"
#include "engine/event/event.h"
#include "engine/scene/object.h"

namespace trephine {

class InputField;
class Login;
class Text;

// One country of the list: its name as written and its ISO 3166-1 alpha-2 code.
struct CountryValues {
    std::string completeName;
    std::string code;
};

class CountrySelection : public Component, public IError {
  public:
    enum class State { Register = 0, Edit = 1 };

    // Fields
    InputField* Register_Selection = nullptr;
    InputField* Edit_Selection = nullptr;
    Text* Register_AC = nullptr;
    Text* Edit_AC = nullptr;
    Login* login = nullptr;
    // A name's comparison key (AccountNames::Key) to its country, in file order.
    std::vector<std::pair<std::string, CountryValues>> references;
    std::vector<std::string> matches;  // keys of the names matching the current text
    InputField* current_Selection = nullptr;
    Text* current_AC = nullptr;
    Event<const std::string&> OnCountrySelected;  // a country's code

    static constexpr const char* kResource = "XML_Files/Country";

    void ChangeReference(State state);
    void CheckForMatches(const std::string& partial);
    void AutomaticCompile(const std::string& value);
    void SendValidation(const std::string& final);

    // Reads a country list: every "country" element anywhere, the name's comparison key as key.
    // Elements without attributes are skipped. Nothing (and `error` set) when the XML does not
    // parse, an element lacks "name" or "alpha-2", or a name comes twice ignoring case and form.
    static std::optional<std::vector<std::pair<std::string, CountryValues>>> ReadCountries(
        std::string_view xml, std::string* error = nullptr);

    const CountryValues* Find(std::string_view name) const;  // any case and form of a listed name

    void Start() override;

  private:
    void ReportUnknown();
    State state_ = State::Register;
    SubscriptionSet subs_;
};

}  // namespace trephine
