// The Secret Service keyring: against a real keyring daemon on a private session bus made for the
// test, against a bus where no keyring answers, and without a session bus at all.
#if defined(TREPHINE_HAS_DESKTOP)  // the keyring client is part of the desktop runtime
#include "desktop/secret_service_keyring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "engine/platform/settings_store.h"

extern char** environ;

using namespace trephine;
using desktop::SecretServiceKeyring;
namespace fs = std::filesystem;

namespace {

// Sets environment variables for the life of the object and puts the old values back.
class ScopedEnvironment {
  public:
    void Set(const std::string& name, const char* value) {
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        value ? setenv(name.c_str(), value, 1) : unsetenv(name.c_str());
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Starts a program with the given stdin, stdout and stderr (-1: /dev/null); its pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, int in, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, in >= 0 ? in : null, 0);
    posix_spawn_file_actions_adddup2(&actions, out >= 0 ? out : null, 1);
    posix_spawn_file_actions_adddup2(&actions, null, 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(null);
    return pid;
}

// Reads what a child writes to `fd` until `done` holds for it or the child closes it, for at
// most five seconds.
template <typename Done>
std::string ReadUntil(int fd, Done done) {
    std::string text;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done(text) && std::chrono::steady_clock::now() < end) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

// A private session bus that activates nothing (an empty service folder), in a fresh home
// folder: the test's keyring never touches the user's.
class PrivateSessionBus : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "trephine-keyring-XXXXXX").string();
        home = mkdtemp(tmpl.data());
        for (const char* sub : {"data", "config", "cache", "run", "services"})
            fs::create_directory(home / sub);
        fs::permissions(home / "run", fs::perms::owner_all);
        env.Set("HOME", home.c_str());
        env.Set("XDG_DATA_HOME", (home / "data").c_str());
        env.Set("XDG_CONFIG_HOME", (home / "config").c_str());
        env.Set("XDG_CACHE_HOME", (home / "cache").c_str());
        env.Set("XDG_RUNTIME_DIR", (home / "run").c_str());
        env.Set("DISPLAY", nullptr);
        std::ofstream(home / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
               "1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>session</type><listen>unix:dir="
            << home.string() << "</listen><servicedir>" << (home / "services").string()
            << "</servicedir><policy context=\"default\"><allow send_destination=\"*\" "
               "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
               "</busconfig>\n";
        int out[2];
        ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
        bus = Spawn({"dbus-daemon", "--nofork", "--config-file=" + (home / "bus.conf").string(),
                     "--print-address=1"},
                    -1, out[1]);
        ::close(out[1]);
        std::string address =
            bus > 0
                ? ReadUntil(out[0],
                            [](const std::string& t) { return t.find('\n') != std::string::npos; })
                : "";
        address = address.substr(0, address.find('\n'));
        ::close(out[0]);
        ASSERT_GT(bus, 0) << "dbus-daemon could not be started (scripts/deps.sh installs it)";
        ASSERT_FALSE(address.empty()) << "dbus-daemon gave no address";
        env.Set("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    }

    void TearDown() override {
        for (pid_t pid : {keyringDaemon, bus}) {
            if (pid <= 0) continue;
            ::kill(pid, SIGCONT);
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
        fs::remove_all(home);
    }

    // Starts a real keyring daemon with an unlocked login keyring and waits (at most five
    // seconds) until it owns the Secret Service's name on the bus.
    bool StartKeyringDaemon() {
        int in[2];
        if (::pipe2(in, O_CLOEXEC) != 0) return false;
        keyringDaemon =
            Spawn({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"},
                  in[0], -1);
        ::close(in[0]);
        const std::string password = "test-keyring-password";
        const bool written = ::write(in[1], password.data(), password.size()) ==
                             static_cast<ssize_t>(password.size());
        ::close(in[1]);
        if (keyringDaemon <= 0 || !written) return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < end) {
            int out[2];
            if (::pipe2(out, O_CLOEXEC) != 0) return false;
            const pid_t ask =
                Spawn({"dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                       "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                       "string:org.freedesktop.secrets"},
                      -1, out[1]);
            ::close(out[1]);
            const std::string reply = ReadUntil(out[0], [](const std::string&) { return false; });
            ::close(out[0]);
            if (ask > 0) ::waitpid(ask, nullptr, 0);
            if (reply.find("boolean true") != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    ScopedEnvironment env;
    fs::path home;
    pid_t bus = -1;
    pid_t keyringDaemon = -1;
};

TEST_F(PrivateSessionBus, ARealKeyringKeepsTheSecretAcrossConnections) {
    ASSERT_TRUE(StartKeyringDaemon()) << "gnome-keyring-daemon did not come up on the bus";
    std::string text;
    const std::string secret = InstallationSecrets::ToText(InstallationSecrets::Make());
    {
        SecretServiceKeyring keyring;
        EXPECT_EQ(keyring.Lookup(text), SecretKeyring::Answer::Absent);
        ASSERT_TRUE(keyring.Store(secret));
    }
    SecretServiceKeyring later;  // nothing remembered: the daemon answers
    ASSERT_EQ(later.Lookup(text), SecretKeyring::Answer::Found);
    EXPECT_EQ(text, secret);

    // The settings store over it: sealed under the keyring's secret, no key file.
    const fs::path file = home / "app" / "settings.dat";
    {
        SettingsStore store;
        ASSERT_TRUE(store.Initialize(file.string(), {&later, "", ""}));
        ASSERT_TRUE(store.SetString("Email", "resident@hospital.example"));
    }
    EXPECT_FALSE(fs::exists(SettingsStore::KeyFilePathFor(file.string())));
    SecretServiceKeyring restarted;
    SettingsStore store;
    ASSERT_TRUE(store.Initialize(file.string(), {&restarted, "", ""}));
    EXPECT_EQ(store.GetString("Email"), "resident@hospital.example");
}

TEST_F(PrivateSessionBus, ABusWithoutAKeyringAnswersUnavailableAndIsNotAskedAgain) {
    SecretServiceKeyring keyring(std::chrono::milliseconds(500));
    std::string text;
    EXPECT_EQ(keyring.Lookup(text), SecretKeyring::Answer::Unavailable);
    // A keyring that comes up later in the run is not asked: the answer holds for the run.
    ASSERT_TRUE(StartKeyringDaemon());
    EXPECT_EQ(keyring.Lookup(text), SecretKeyring::Answer::Unavailable);
    EXPECT_FALSE(keyring.Store(InstallationSecrets::ToText(InstallationSecrets::Make())));
}

TEST_F(PrivateSessionBus, AKeyringThatHangsIsGivenUpAfterTheTimeout) {
    ASSERT_TRUE(StartKeyringDaemon());
    ::kill(keyringDaemon, SIGSTOP);  // it owns the name but answers nothing
    SecretServiceKeyring keyring(std::chrono::milliseconds(300));
    std::string text;
    EXPECT_EQ(keyring.Lookup(text), SecretKeyring::Answer::Unavailable);

    // The settings store then keeps its secret in the key file.
    const fs::path file = home / "app" / "settings.dat";
    SettingsStore store;
    ASSERT_TRUE(store.Initialize(file.string(), {&keyring, "", ""}));
    ASSERT_TRUE(store.SetInt("DisclaimerRead", 1));
    EXPECT_TRUE(fs::exists(SettingsStore::KeyFilePathFor(file.string())));
}

TEST(SecretServiceKeyring, WithoutASessionBusNothingIsTriedAndTheKeyFileServes) {
    ScopedEnvironment env;
    for (const char* address : {static_cast<const char*>(nullptr), ""}) {
        env.Set("DBUS_SESSION_BUS_ADDRESS", address);
        SecretServiceKeyring keyring;
        std::string text;
        EXPECT_EQ(keyring.Lookup(text), SecretKeyring::Answer::Unavailable);
        EXPECT_FALSE(keyring.Store("anything"));
    }
}

}  // namespace

#endif  // TREPHINE_HAS_DESKTOP
