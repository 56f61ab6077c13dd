// The local web service seen over HTTP: status codes and error bodies, persistence in its data
// file, hashed passwords, hostile input, and where it listens.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "tests/service/service_fixture.h"

using trephine::service::TarvessaService;

namespace {

using namespace trephine::service::testing;

// Registers an account, adds a module, then reads both back through a restarted service, so what
// the second half sees must have come from the file and not from memory. The last part bypasses
// the service and searches the raw bytes.
TEST_F(Service, AccountsPersistInTheDataFileWithHashedPasswords) {
    auto [status, user] = Call("POST", "register", kRegistration);
    ASSERT_EQ(status, 201) << user.dump();
    EXPECT_EQ(user["modules"], json::array());
    EXPECT_EQ(Call("POST", "me/modules", R"({"id":"aneurysm"})",
                   Basic("elena.conti@clinic.example", "Aneurysm-clip"))
                  .first,
              201);

    Restart();  // same file, new process state
    // The login is typed in capitals on purpose: the address must match whatever the case of its
    // letters, while the answer below still shows the spelling Elena.Conti.
    auto [meStatus, me] =
        Call("GET", "me", "", Basic("ELENA.CONTI@clinic.example", "Aneurysm-clip"));
    ASSERT_EQ(meStatus, 200) << me.dump();
    EXPECT_EQ(me["email"], "Elena.Conti@clinic.example");
    EXPECT_EQ(me["interests"], json::array({"vascular"}));
    EXPECT_EQ(me["modules"], json::parse(R"([{"id":"aneurysm"}])"));

    // The service is destroyed before the file is read, so nothing is still writing to it while
    // the bytes are searched.
    service.reset();
    std::ifstream file(dataFile, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.find("Aneurysm-clip"), std::string::npos);
    // Encoded Argon2id hashes begin with this marker. Finding it shows that a hash was stored,
    // which the missing clear text alone would not prove.
    EXPECT_NE(bytes.find("$argon2id$"), std::string::npos);
}

// Each row is one request with the status and code it must give. The account registered first is
// what the rows for a wrong password, an address in use and an authorised edit depend on.
TEST_F(Service, ErrorsAnswerCodeMessageAndStatus) {
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    const auto good = Basic("elena.conti@clinic.example", "Aneurysm-clip");
    struct Case {
        const char* name;
        std::string method, path, body;
        httplib::Headers headers;
        int status;
        const char* code;
    };
    // Missing or undecodable credentials give 401, readable ones that match no account give 403.
    // The wrong password differs from the right one only in its first letter's case, so passwords
    // must compare exactly. A login without an at sign is reported as a user name, and a wrong
    // method on a known path gives 404 like an unknown route.
    const std::vector<Case> cases = {
        {"no credentials", "GET", "me", "", {}, 401, "rest_forbidden"},
        {"malformed credentials",
         "GET",
         "me",
         "",
         {{"Authorization", "Basic !!!"}},
         401,
         "rest_forbidden"},
        {"wrong password", "GET", "me", "", Basic("elena.conti@clinic.example", "aneurysm-clip"),
         403, "incorrect_password"},
        {"unknown address", "GET", "me", "", Basic("nobody@clinic.example", "Aneurysm-clip"), 403,
         "invalid_email"},
        {"user name", "GET", "me", "", Basic("elena", "Aneurysm-clip"), 403, "invalid_username"},
        {"address in use", "POST", "register", kRegistration, {}, 400, "email_exists"},
        {"not an address",
         "POST",
         "register",
         R"({"email":"elena@@x","password":"long-enough"})",
         {},
         400,
         "invalid_email"},
        {"short password",
         "POST",
         "register",
         R"({"email":"a@b.example","password":"short"})",
         {},
         400,
         "rest_invalid_param"},
        {"no password",
         "POST",
         "register",
         R"({"email":"a@b.example","password":null})",
         {},
         400,
         "rest_missing_callback_param"},
        {"unknown interest", "PUT", "me/edit", R"({"interests":["astrology"]})", good, 400,
         "rest_invalid_param"},
        {"number for a name", "PUT", "me/edit", R"({"firstname":7})", good, 400,
         "rest_invalid_param"},
        {"not JSON", "PUT", "me/edit", "firstname=Elena", good, 400, "rest_invalid_json"},
        {"unknown module", "POST", "me/modules", R"({"id":"cardiology"})", good, 400,
         "rest_invalid_param"},
        {"unknown route", "GET", "data/patients", "", {}, 404, "rest_no_route"},
        {"wrong method", "DELETE", "me", "", good, 404, "rest_no_route"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto [status, body] = Call(c.method, c.path, c.body, c.headers);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(body["code"], c.code);
        // Only the presence of a message is checked, so its wording may change freely. Testing
        // is_string() first matters: indexing a missing key yields null, and get would throw on
        // that instead of failing the check.
        EXPECT_TRUE(body["message"].is_string() && !body["message"].get<std::string>().empty());
        // The status is repeated inside the body and has to agree with the one on the HTTP
        // response.
        EXPECT_EQ(body["data"]["status"], c.status);
    }
}

// One request covers four cases: lastname is sent and replaced, firstname is absent and kept,
// interests is null and becomes an empty array, and email is ignored without turning the answer
// into an error.
TEST_F(Service, EditKeepsAbsentFieldsAndClearsNullOnes) {
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    auto [status, user] = Call(
        "PUT", "me/edit", R"({"lastname":"Conti-Neri","interests":null,"email":"x@y.example"})",
        Basic("elena.conti@clinic.example", "Aneurysm-clip"));
    ASSERT_EQ(status, 200);
    EXPECT_EQ(user["lastname"], "Conti-Neri");
    EXPECT_EQ(user["firstname"], "Elena");
    EXPECT_EQ(user["interests"], json::array());
    EXPECT_EQ(user["email"], "Elena.Conti@clinic.example");  // the address is not editable
}

TEST_F(Service, HostileTextIsStoredAsText) {
    const std::string email = "o'brien--@clinic.example";
    // Building the body as a json object leaves the escaping to dump(), so the quotes reach the
    // service exactly as written here.
    json registration = {{"email", email},
                         {"password", "x' OR '1'='1"},
                         {"firstname", "Robert'); DROP TABLE accounts;--"}};
    ASSERT_EQ(Call("POST", "register", registration.dump()).first, 201);
    auto [status, me] = Call("GET", "me", "", Basic(email, "x' OR '1'='1"));
    ASSERT_EQ(status, 200);
    EXPECT_EQ(me["firstname"], "Robert'); DROP TABLE accounts;--");
    // Pasted into a query between quotes, this password would make the condition true for any row.
    // It has to be refused like any other wrong password.
    EXPECT_EQ(Call("GET", "me", "", Basic(email, "' OR ''='")).first, 403);
    EXPECT_EQ(Call("POST", "register", kRegistration).first, 201);  // the table is still there
}

TEST_F(Service, SeededContentIsServed) {
    for (const char* path : {"data/news", "data/banners", "data/preferences", "data/modules"}) {
        SCOPED_TRACE(path);
        auto [status, list] = Call("GET", path);
        EXPECT_EQ(status, 200);
        // This has to be an assertion that stops the test, because the size of something that is
        // not a list would say nothing about the content.
        ASSERT_TRUE(list.is_array());
        EXPECT_GE(list.size(), 3u);
    }
    auto [status, news] = Call("GET", "data/news");
    for (const auto& item : news) {
        for (const char* key : {"title", "text", "image", "topic", "url"})
            EXPECT_TRUE(item[key].is_string()) << key;
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test. The origin contains the port in use, so image addresses must be made for
        // the running service and cannot be fixed text.
        EXPECT_EQ(item["image"].get<std::string>().rfind(service->origin() + "/media/", 0), 0u);
    }
}

// Edits the data file through a second SQLite connection while the service has it open, and
// expects the change to show without a restart.
TEST_F(Service, ContentEditedInTheFileIsServedWhileRunning) {
    ASSERT_EQ(Call("POST", "register", kRegistration).first, 201);
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(dataFile.c_str(), &db), SQLITE_OK);
        // The service may hold a lock at this moment. With the timeout SQLite keeps retrying for
        // up to 5 s, where it would otherwise return a busy error at once.
        sqlite3_busy_timeout(db, 5000);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE news SET title = 'Edited' WHERE position = 1", nullptr,
                               nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    std::string title;
    // The new title may take a moment to appear, so the test polls and stops at the first answer
    // that has it. A fixed sleep would be slower or less reliable.
    for (int attempt = 0; attempt < 60 && title != "Edited"; ++attempt) {  // 3 s at most
        title = Call("GET", "data/news").second[0]["title"];
        if (title != "Edited") std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(title, "Edited");
}

TEST_F(Service, ListensOnLoopbackOnlyAndRefusesABusyPort) {
    // A second service on the same port must fail, not share the port and its connections.
    EXPECT_EQ(service->origin(), "http://127.0.0.1:" + std::to_string(service->port()));
    // The in-memory database leaves the occupied port as the reason for Start to fail.
    TarvessaService second(ServiceOptions(service->port(), ":memory:"));
    EXPECT_THROW(second.Start(), std::runtime_error);

    // Here it is the other way round: port 0 lets the system pick a free port, so the failure must
    // come from the data file. SQLite can create a missing file but not its missing folder.
    TarvessaService unreadable(ServiceOptions(0, "/nonexistent-dir/trephine.db"));
    EXPECT_THROW(unreadable.Start(), std::runtime_error);
}

// The secret lies beside the media folder, one level above what may be served. Each forbidden path
// below tries to reach it or asks for a folder.
TEST(ServiceMedia, ServesTheMediaFolderAndNothingOutsideIt) {
    auto root =
        std::filesystem::temp_directory_path() / ("trephine-media-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "media" / "news");
    std::ofstream(root / "media" / "news" / "pterional.jpg") << "picture";
    std::ofstream(root / "secret.txt") << "not for the web";
    // Links inside the folder are followed only as far as the folder reaches.
    std::filesystem::create_symlink("../secret.txt", root / "media" / "leak.txt");
    // This link leads to the parent of the media folder, so outside/secret.txt names the secret
    // without any dots in the request path.
    std::filesystem::create_directory_symlink(root, root / "media" / "outside");
    // A relative target is resolved from the link's own folder, so this one stays inside media and
    // must be served.
    std::filesystem::create_symlink("news/pterional.jpg", root / "media" / "alias.jpg");
    TarvessaService service(ServiceOptions(0, ":memory:", (root / "media").string()));
    service.Start();
    httplib::Client client("127.0.0.1", service.port());
    auto picture = client.Get("/media/news/pterional.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    EXPECT_EQ(picture->body, "picture");
    auto alias = client.Get("/media/alias.jpg");
    ASSERT_TRUE(alias);
    EXPECT_EQ(alias->status, 200);
    EXPECT_EQ(alias->body, "picture");
    // Plain dots, percent-encoded dots, dots after a real folder, a file link, a folder link, and
    // two folders. Any status but 200 will do, but the error body must not carry the secret
    // either.
    for (const char* path :
         {"/media/../secret.txt", "/media/%2e%2e/secret.txt", "/media/news/../../secret.txt",
          "/media/leak.txt", "/media/outside/secret.txt", "/media/news", "/media/"}) {
        auto r = client.Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_NE(r->status, 200) << path;
        EXPECT_EQ(r->body.find("not for the web"), std::string::npos) << path;
    }
    // A FIFO left in the folder is no file to serve, and it is refused without waiting for a
    // writer, which would hold a connection thread and the requests it serves.
    const auto fifo = root / "media" / "pipe.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A service stuck on opening the FIFO then shows as an empty result after 2 s.
    client.set_read_timeout(2, 0);
    auto pipe = client.Get("/media/pipe.png");
    // Opening without blocking succeeds only if a reader is waiting, and closing again gives that
    // reader end of file. It comes before the assertion, which would leave the test early with the
    // thread still stuck.
    int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // frees a thread left waiting
    if (writer >= 0) ::close(writer);
    ASSERT_TRUE(pipe);
    EXPECT_EQ(pipe->status, 404);
    service.Stop();
    std::filesystem::remove_all(root);
}

// Videos stream by byte ranges: the player asks for the index first, then for the part it plays.
TEST(ServiceMedia, AnswersOneByteRangeOfAFile) {
    auto root =
        std::filesystem::temp_directory_path() / ("trephine-ranges-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root);
    std::filesystem::create_directories(root / "more");
    // Each digit equals its own offset, so a body shows directly which bytes were sent.
    std::ofstream(root / "clip.mp4") << "0123456789";
    // A further folder: searched after the first, for what the first does not hold.
    std::ofstream(root / "more" / "clip.mp4") << "shadowed";
    std::ofstream(root / "more" / "other.mp4") << "other";
    auto options = ServiceOptions(0, ":memory:", root.string());
    options.moreMediaDirs = {(root / "more").string()};
    TarvessaService service(options);
    service.Start();
    httplib::Client client("127.0.0.1", service.port());
    auto other = client.Get("/media/other.mp4");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->body, "other");
    // An empty range sends no header, and a null body is not compared. With 10 bytes, -3 means the
    // last three, 7 to 9, and 8-99 is cut to 8-9. A start at 10 is past the end and gives 416, as
    // do a reversed range, a list of ranges and a unit other than bytes.
    const struct {
        const char* range;
        int status;
        const char* body;
        const char* contentRange;
    } cases[] = {
        {"", 200, "0123456789", ""},
        {"bytes=0-3", 206, "0123", "bytes 0-3/10"},
        {"bytes=4-", 206, "456789", "bytes 4-9/10"},
        {"bytes=-3", 206, "789", "bytes 7-9/10"},
        {"bytes=8-99", 206, "89", "bytes 8-9/10"},
        {"bytes=10-", 416, nullptr, "bytes */10"},
        {"bytes=5-2", 416, nullptr, "bytes */10"},
        {"bytes=0-1,4-5", 416, nullptr, "bytes */10"},
        {"items=0-3", 416, nullptr, "bytes */10"},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (*c.range) headers.emplace("Range", c.range);
        auto r = client.Get("/media/clip.mp4", headers);
        ASSERT_TRUE(r) << c.range;
        EXPECT_EQ(r->status, c.status) << c.range;
        if (c.body) EXPECT_EQ(r->body, c.body) << c.range;
        // A missing header reads as an empty string, so the first row also checks that a full
        // answer carries no Content-Range.
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange) << c.range;
        const std::string type = c.status == 416 ? "application/json" : "video/mp4";
        EXPECT_EQ(r->get_header_value("Content-Type").rfind(type, 0), 0u) << c.range;
    }
    service.Stop();
    std::filesystem::remove_all(root);
}

}  // namespace
