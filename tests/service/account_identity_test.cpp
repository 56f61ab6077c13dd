// Who an address is on the local service: one account whatever the case and Unicode form of its
// address, no account for an address that could never sign in, and data files written before
// addresses folded beyond ASCII keep every account reachable.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sodium.h>
#include <sqlite3.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "service/server.h"

using nlohmann::json;
using trephine::service::TarvessaService;

namespace {

// A client of one service (once it runs): registrations and signed-in user fetches.
class Client {
  public:
    explicit Client(const TarvessaService& service) : service_(service) {}
    std::pair<int, json> Register(const std::string& email, const std::string& password,
                                  const std::string& firstname = "Elena") {
        json body{{"email", email}, {"password", password}, {"firstname", firstname}};
        return Answer(Http().Post(Path("register"), body.dump(), "application/json"));
    }
    std::pair<int, json> Me(const std::string& email, const std::string& password) {
        return Answer(
            Http().Get(Path("me"), {httplib::make_basic_authentication_header(email, password)}));
    }

  private:
    static std::string Path(const char* route) {
        return std::string(TarvessaService::kApiPath) + route;
    }
    static std::pair<int, json> Answer(const httplib::Result& r) {
        if (!r) throw std::runtime_error("no answer from the service");
        return {r->status, json::parse(r->body)};
    }
    httplib::Client Http() const { return httplib::Client("127.0.0.1", service_.port()); }
    const TarvessaService& service_;
};

// A service of its own, its accounts in memory.
class AccountIdentity : public ::testing::Test {
  protected:
    AccountIdentity() { service.Start(); }
    TarvessaService service{TarvessaService::Options{}};
    Client client{service};
};

// Runs one SQL statement on a data file no service has open, binding `texts` to ?1, ?2, ...
void Sql(const std::filesystem::path& file, const std::string& sql,
         const std::vector<std::string>& texts = {}) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    for (std::size_t i = 0; i < texts.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(stmt), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

TEST_F(AccountIdentity, OneAccountWhateverTheCaseAndUnicodeFormOfTheAddress) {
    ASSERT_EQ(client.Register("ÜNÏ@EXÄMPLE.COM", "Long-enough").first, 201);
    const char* forms[] = {
        "ÜNÏ@EXÄMPLE.COM",
        "ünï@exämple.com",
        "U\u0308NI\u0308@EXA\u0308MPLE.COM",  // combining diaeresis
        "u\u0308ni\u0308@exa\u0308mple.com",
        "ｕ\u0308ｎｉ\u0308@exämple.com",  // full-width letters
    };
    for (const char* email : forms) {
        SCOPED_TRACE(email);
        auto [status, me] = client.Me(email, "Long-enough");
        EXPECT_EQ(status, 200);
        EXPECT_EQ(me["email"], "ÜNÏ@EXÄMPLE.COM") << "the address as registered";
        auto [again, error] = client.Register(email, "Other-password");
        EXPECT_EQ(again, 400);
        EXPECT_EQ(error["code"], "email_exists");
    }
    EXPECT_EQ(client.Me("uni@example.com", "Long-enough").first, 403) << "a diaeresis is not case";
    ASSERT_EQ(client.Register("STRASSE@klinik.example", "Long-enough").first, 201);
    EXPECT_EQ(client.Me("straße@klinik.example", "Long-enough").first, 200);
}

TEST_F(AccountIdentity, AnAddressWithAColonIsRefused) {
    // Basic credentials are "user:password": the user name would end at the colon.
    for (const char* email : {"elena:x@clinic.example", "e:@clinic.example"}) {
        auto [status, error] = client.Register(email, "Long-enough");
        EXPECT_EQ(status, 400) << email;
        EXPECT_EQ(error["code"], "invalid_email") << email;
        EXPECT_NE(error["message"].get<std::string>().find("colon"), std::string::npos);
    }
    EXPECT_EQ(client.Register("elena@clinic.example", "Long-enough").first, 201);
}

TEST(AccountIdentityOnFile, AnOlderDataFileKeepsEveryAccountReachable) {
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() /
        ("trephine-identity-test-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(file);
    const TarvessaService::Options options{0, file.string(), ""};
    {
        TarvessaService service(options);
        service.Start();
        Client client(service);
        ASSERT_EQ(client.Register("Émile@clinic.example", "Emile-password", "Émile").first, 201);
        ASSERT_EQ(client.Register("Ünï@exämple.com", "First-password", "First").first, 201);
    }
    // As an older service wrote the file: keys lower-cased in ASCII only, so that a second
    // account could take the same address in small letters.
    Sql(file, "UPDATE accounts SET email_key = lower(email)");  // SQLite's lower() is ASCII only
    ASSERT_GE(sodium_init(), 0);
    char hash[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(hash, "Second-password", 15, crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    Sql(file,
        "INSERT INTO accounts (email, email_key, password_hash, firstname) VALUES (?1, ?1, ?2, "
        "'Second')",
        {"ünï@exämple.com", hash});

    for (int start = 0; start < 2; ++start) {  // the second start finds the keys up to date
        SCOPED_TRACE(start);
        TarvessaService service(options);
        service.Start();
        Client client(service);
        // Found now in any case and form, where the ASCII key knew only "Émile@...".
        EXPECT_EQ(client.Me("ÉMILE@CLINIC.EXAMPLE", "Emile-password").first, 200);
        EXPECT_EQ(client.Me("E\u0301mile@clinic.example", "Emile-password").first, 200);
        // The two accounts that now fold to one key: each still signs in with its own address,
        // and the other forms reach the older one.
        EXPECT_EQ(client.Me("Ünï@exämple.com", "First-password").second["firstname"], "First");
        EXPECT_EQ(client.Me("ünï@exämple.com", "Second-password").second["firstname"], "Second");
        EXPECT_EQ(client.Me("ÜNÏ@EXÄMPLE.COM", "First-password").second["firstname"], "First");
        EXPECT_EQ(client.Register("émile@CLINIC.example", "Another-password").second["code"],
                  "email_exists");
    }
    std::filesystem::remove(file);
}

}  // namespace
