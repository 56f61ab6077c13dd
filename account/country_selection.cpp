// Country completion: reading the list, suggesting, completing and validating.
#include "account/country_selection.h"

#include <pugixml.hpp>

#include "account/form_text.h"
#include "account/login.h"
#include "engine/core/log.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"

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
        std::string key = FormText::ToLower(name.value());
        for (const auto& entry : out)
            if (entry.first == key)
                return fail(std::string("the country \"") + name.value() + "\" is listed twice");
        out.push_back({key, CountryValues{name.value(), code.value()}});
    }
    return out;
}

const CountryValues* CountrySelection::Find(const std::string& lowerName) const {
    for (const auto& [key, values] : references)
        if (key == lowerName) return &values;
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
        subs_ += field->onValueChanged.Subscribe(
            [this](const std::string& typed) { CheckForMatches(typed); });
        subs_ += field->onEndEdit.Subscribe([this](const std::string& final) {
            AutomaticCompile(final);
            SendValidation(final);
        });
    }
}

void CountrySelection::ChangeReference(State state) {
    if (state == State::Edit) {
        current_Selection = Edit_Selection;
        current_AC = Edit_AC;
    } else {
        current_Selection = Register_Selection;
        current_AC = Register_AC;
    }
}

void CountrySelection::CheckForMatches(const std::string& partial) {
    matches.clear();
    // A suggestion left from earlier text would complete the field with a country that no longer
    // matches what was typed, so it goes whenever nothing matches.
    if (partial.empty()) {
        if (current_AC) current_AC->SetText("");
        OnErrorSend.Raise(Area::Register, Field::Country);
        return;
    }
    std::string typed = FormText::ToLower(partial);
    for (const auto& [key, values] : references) {
        if (key.size() < typed.size() || key.compare(0, typed.size(), typed) != 0) continue;
        matches.push_back(key);
        OnErrorFinish.Raise();
    }
    if (matches.empty()) {
        if (current_AC) current_AC->SetText("");
        OnErrorSend.Raise(Area::Register, Field::Country);
        return;
    }
    if (current_AC) current_AC->SetText(matches.front());
}

void CountrySelection::AutomaticCompile(const std::string& value) {
    if (!current_AC || current_AC->text().empty()) return;
    const std::string suggestion = current_AC->text();
    const CountryValues* country = Find(suggestion);
    if (!country) return;
    if (current_Selection) current_Selection->SetText(suggestion);
    OnCountrySelected.Raise(country->code);
    current_AC->SetText("");
}

void CountrySelection::SendValidation(const std::string& final) {
    const CountryValues* country = Find(FormText::ToLower(final));
    if (!country) return;
    OnCountrySelected.Raise(country->code);
    OnErrorFinish.Raise();
}

}  // namespace trephine
