// Domain records of the web service: read-only values made once from a wire record (answers) or
// from the caller's values (requests, which turn back into wire records with ToContract).
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "webclient/contracts.h"

namespace trephine {

// One banner of the dashboard's news column.
class Banner {
  public:
    explicit Banner(const BannerContract& c);
    const std::string& Title() const { return title_; }
    const std::string& Text() const { return text_; }
    const std::string& Image() const { return image_; }
    const std::string& Topic() const { return topic_; }
    const std::string& Url() const { return url_; }

  private:
    std::string title_, text_, image_, topic_, url_;
};

// One news item of the dashboard's news column.
class News {
  public:
    explicit News(const NewsContract& c);
    const std::string& Title() const { return title_; }
    const std::string& Text() const { return text_; }
    const std::string& Image() const { return image_; }
    const std::string& Topic() const { return topic_; }
    const std::string& Url() const { return url_; }

  private:
    std::string title_, text_, image_, topic_, url_;
};

// A training module the service offers.
class Module {
  public:
    explicit Module(const ModuleContract& c);
    const std::string& Code() const { return code_; }
    const std::string& Topic() const { return topic_; }
    const std::string& Type() const { return type_; }
    const std::string& Area() const { return area_; }
    const std::string& Name() const { return name_; }
    const std::string& Image() const { return image_; }
    const std::string& Url() const { return url_; }

  private:
    std::string code_, topic_, type_, area_, name_, image_, url_;
};

// An interest a user may choose: its code and its shown name.
class Preference {
  public:
    explicit Preference(const PreferenceContract& c);
    const std::string& Code() const { return code_; }
    const std::string& Name() const { return name_; }

  private:
    std::string code_, name_;
};

// A module on a user's account, by id.
class UserModule {
  public:
    explicit UserModule(const UserModuleContract& c);
    explicit UserModule(std::string id) : id_(std::move(id)) {}
    const std::string& Id() const { return id_; }
    UserModuleContract ToContract() const { return {id_}; }

  private:
    std::string id_;
};

// The signed-in user as the service knows it. Made from a user answer, which must carry
// `modules` (an array, empty when the user has none): without it construction throws
// ResponseReadError.
class User {
  public:
    explicit User(const UserContract& c);
    const std::string& Firstname() const { return firstname_; }
    const std::string& Lastname() const { return lastname_; }
    const std::string& Country() const { return country_; }
    const std::string& Email() const { return email_; }
    const std::string& Position() const { return position_; }
    const std::vector<std::string>& Interests() const { return interests_; }
    const std::vector<UserModule>& Modules() const { return modules_; }

  private:
    std::string firstname_, lastname_, country_, email_, position_;
    std::vector<std::string> interests_;
    std::vector<UserModule> modules_;
};

// A new account. Interests std::nullopt ("none chosen") is sent as JSON null.
class Registration {
  public:
    Registration(std::string password, std::string firstname, std::string lastname,
                 std::string country, std::string email, std::string position,
                 std::optional<std::vector<std::string>> interests);
    const std::string& Password() const { return password_; }
    const std::string& Firstname() const { return firstname_; }
    const std::string& Lastname() const { return lastname_; }
    const std::string& Country() const { return country_; }
    const std::string& Email() const { return email_; }
    const std::string& Position() const { return position_; }
    const std::optional<std::vector<std::string>>& Interests() const { return interests_; }
    RegistrationContract ToContract() const;

  private:
    std::string password_, firstname_, lastname_, country_, email_, position_;
    std::optional<std::vector<std::string>> interests_;
};

// A profile edit of the signed-in user (the e-mail address is not part of it).
class Edit {
  public:
    Edit(std::string firstname, std::string lastname, std::string country, std::string position,
         std::optional<std::vector<std::string>> interests);
    const std::string& Firstname() const { return firstname_; }
    const std::string& Lastname() const { return lastname_; }
    const std::string& Country() const { return country_; }
    const std::string& Position() const { return position_; }
    const std::optional<std::vector<std::string>>& Interests() const { return interests_; }
    EditContract ToContract() const;

  private:
    std::string firstname_, lastname_, country_, position_;
    std::optional<std::vector<std::string>> interests_;
};

}  // namespace trephine
