// Country completion: reading the list, suggesting, completing and validating.
#include "account/country_selection.h"

#include <pugixml.hpp>

#include "account/login.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "webclient/account_names.h"

namespace trephine {

namespace {
using Area = ErrorController::ErrorArea;
using Field = ErrorController::ErrorField;
}  // namespace

std::optional<std::vector<std::pair<std::string, CountryValues>>> CountrySelection::ReadCountries(
    std::string_view xml, std::string* error) {
    auto fail =
        [error](
            std::string why) -> std::optional<std::vector<std::pair<std::string, CountryValues>>> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) return fail(std::string("the list is not XML: ") + parsed.description());

    std::vector<std::pair<std::string, CountryValues>> out;
    for (pugi::xpath_node node : doc.select_nodes("//country")) {
        pugi::xml_node country = node.node();
        if (!country.first_attribute()) continue;
        pugi::xml_attribute name = country.attribute("name");
        pugi::xml_attribute code = country.attribute("alpha-2");
        if (!name || !code)
            return fail("a country at offset " + std::to_string(country.offset_debug()) +
                        " lacks \"name\" or \"alpha-2\"");
        std::string key = AccountNames::Key(name.value());
        for (const auto& entry : out)
            if (entry.first == key)
                return fail(std::string("the country \"") + name.value() + "\" is listed twice");
        out.push_back({key, CountryValues{name.value(), code.value()}});
    }
    return out;
}

const CountryValues* CountrySelection::Find(std::string_view name) const {
    std::string wanted = AccountNames::Key(name);
    for (const auto& [key, values] : references)
        if (key == wanted) return &values;
    return nullptr;
}

void CountrySelection::Start() {
    if (login)
        subs_ += login->OnFlowChange.Subscribe([this](State state) { ChangeReference(state); });

    std::optional<std::string> text = Resources::LoadText(kResource);
    if (!text) {
        Log::Error(std::string("CountrySelection: manca la lista dei paesi ") + kResource);
        return;
    }
    std::string error;
    auto countries = ReadCountries(*text, &error);
    if (!countries) {
        Log::Error("CountrySelection: " + error);
        return;
    }
    references = std::move(*countries);
    ChangeReference(State::Register);

    for (InputField* field : {Register_Selection, Edit_Selection}) {
        if (!field) continue;
        // Only what the user types is checked and suggested: a form filled by the app (the
        // profile opening with the account's country) shows no suggestion and no error.
        subs_ += field->onValueChanged.Subscribe([this, field](const std::string& typed) {
            if (field->isFocused()) CheckForMatches(typed);
        });
        // The suggestion belongs to the editing: it closes with it, completed or not.
        subs_ += field->onEndEdit.Subscribe([this](const std::string& final) {
            AutomaticCompile(final);
            SendValidation(final);
            if (current_AC) current_AC->SetText("");
        });
    }
}

void CountrySelection::ChangeReference(State state) {
    state_ = state;
    if (state == State::Edit) {
        current_Selection = Edit_Selection;
        current_AC = Edit_AC;
    } else {
        current_Selection = Register_Selection;
        current_AC = Register_AC;
    }
}

void CountrySelection::ReportUnknown() {
    // The form being filled is the one marked: a wrong country on the profile marks the
    // profile's field, not the hidden registration one.
    Area area = state_ == State::Edit ? Area::Edit : Area::Register;
    OnErrorSend.Raise(area, Field::Country);
    OnErrorExplain.Raise(area, ErrorController::kCountryMessage);
}

void CountrySelection::CheckForMatches(const std::string& partial) {
    matches.clear();
    // A suggestion left from earlier text would complete the field with a country that no longer
    // matches what was typed, so it goes whenever nothing matches.
    if (partial.empty()) {
        if (current_AC) current_AC->SetText("");
        ReportUnknown();
        return;
    }
    const std::string typed = AccountNames::Key(partial);
    const CountryValues* first = nullptr;
    for (const auto& [key, values] : references) {
        if (!key.starts_with(typed)) continue;
        if (!first) first = &values;
        matches.push_back(key);
        OnErrorFinish.Raise();
    }
    if (!first) {
        if (current_AC) current_AC->SetText("");
        ReportUnknown();
        return;
    }
    // The suggestion is the name as the list writes it, whatever case it was typed in.
    if (current_AC) current_AC->SetText(first->completeName);
}

void CountrySelection::AutomaticCompile(const std::string& value) {
    if (!current_AC || current_AC->text().empty()) return;
    const CountryValues* country = Find(current_AC->text());
    if (!country) return;
    if (current_Selection) current_Selection->SetText(country->completeName);
    OnCountrySelected.Raise(country->code);
    current_AC->SetText("");
}

void CountrySelection::SendValidation(const std::string& final) {
    const CountryValues* country = Find(final);
    if (!country) return;
    OnCountrySelected.Raise(country->code);
    OnErrorFinish.Raise();
}

}  // namespace trephine
