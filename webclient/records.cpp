// Conversions between the web service's wire records and its domain records.
#include "webclient/records.h"

#include "webclient/errors.h"

namespace trephine {
namespace {
// Absent text becomes an empty string, so code reading the domain records cannot tell a field the
// service left out from one it sent empty.
std::string Or(const OptText& v) {
    return v.value_or(std::string());
}
}  // namespace

Banner::Banner(const BannerContract& c)
    : title_(Or(c.title)),
      text_(Or(c.text)),
      image_(Or(c.image)),
      topic_(Or(c.topic)),
      url_(Or(c.url)) {}

News::News(const NewsContract& c)
    : title_(Or(c.title)),
      text_(Or(c.text)),
      image_(Or(c.image)),
      topic_(Or(c.topic)),
      url_(Or(c.url)) {}

// No field is required here: an answer object with none of the seven still makes a Module, with
// seven empty strings.
Module::Module(const ModuleContract& c)
    : code_(Or(c.code)),
      topic_(Or(c.topic)),
      type_(Or(c.type)),
      area_(Or(c.area)),
      name_(Or(c.name)),
      image_(Or(c.image)),
      url_(Or(c.url)) {}

Preference::Preference(const PreferenceContract& c) : code_(Or(c.code)), name_(Or(c.name)) {}

UserModule::UserModule(const UserModuleContract& c) : id_(Or(c.id)) {}

// Missing interests become an empty list, whereas missing modules end the construction with an
// exception.
User::User(const UserContract& c)
    : firstname_(Or(c.firstname)),
      lastname_(Or(c.lastname)),
      country_(Or(c.country)),
      email_(Or(c.email)),
      position_(Or(c.position)),
      interests_(c.interests.value_or(std::vector<std::string>())) {
    // The service always lists the modules; a user answer without them is not a user.
    if (!c.modules) throw ResponseReadError("the user answer has no 'modules'");
    // UserModule's constructors are explicit, so each element is built in place with emplace_back;
    // push_back(m) would not compile.
    modules_.reserve(c.modules->size());
    for (const auto& m : *c.modules) modules_.emplace_back(m);
}

Registration::Registration(std::string password, std::string firstname, std::string lastname,
                           std::string country, std::string email, std::string position,
                           std::optional<std::vector<std::string>> interests)
    : password_(std::move(password)),
      firstname_(std::move(firstname)),
      lastname_(std::move(lastname)),
      country_(std::move(country)),
      email_(std::move(email)),
      position_(std::move(position)),
      interests_(std::move(interests)) {}

// The values are matched to the contract's fields by position. The first six are all strings, so a
// swapped pair would compile and send, say, the country as the e-mail.
RegistrationContract Registration::ToContract() const {
    return {password_, firstname_, lastname_, country_, email_, position_, interests_};
}

// Interests stay optional, so std::nullopt and an empty list remain different values up to the
// wire record.
Edit::Edit(std::string firstname, std::string lastname, std::string country, std::string position,
           std::optional<std::vector<std::string>> interests)
    : firstname_(std::move(firstname)),
      lastname_(std::move(lastname)),
      country_(std::move(country)),
      position_(std::move(position)),
      interests_(std::move(interests)) {}

// Positional as in Registration::ToContract, but with four strings before the interests: position
// directly follows country.
EditContract Edit::ToContract() const {
    return {firstname_, lastname_, country_, position_, interests_};
}

}  // namespace trephine
