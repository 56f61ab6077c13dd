// The Secret Service through libsecret's asynchronous calls, run on a private main context so
// that each call can be bounded in time and cancelled; the app's own loop never waits on D-Bus.
// Nothing here logs the secret.
#include "desktop/secret_service_keyring.h"

#include <libsecret/secret.h>

#include <cstdlib>
#include <cstring>

#include "engine/core/log.h"

namespace trephine::desktop {

namespace {

// The one item: the settings store's installation secret.
const SecretSchema kSchema = {
    "org.trephine.SettingsKey",
    SECRET_SCHEMA_NONE,
    {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    0,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr};
constexpr const char* kPurpose = "settings-store";

bool HasSessionBus() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return address && address[0];
}

// One asynchronous call: started with a cancellable and a completion, run on a private context
// until it completes, cancelled when the deadline passes. `finish` reads the result.
struct Call {
    GMainContext* context = nullptr;
    bool done = false;
    GAsyncResult* result = nullptr;
};

void OnDone(GObject*, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<Call*>(data);
    call->result = G_ASYNC_RESULT(g_object_ref(result));
    call->done = true;
    g_main_context_wakeup(call->context);
}

gboolean OnDeadline(gpointer cancellable) {
    g_cancellable_cancel(G_CANCELLABLE(cancellable));
    return G_SOURCE_REMOVE;
}

// Runs start(cancellable, callback, call) to its end within timeout and returns its result (to be
// unreferenced), or null when it did not end in time even after being cancelled.
template <typename Start>
GAsyncResult* RunBounded(std::chrono::milliseconds timeout, Start start) {
    // On the heap: a call that ignores its cancel may still complete into it later.
    auto* call = new Call;
    call->context = g_main_context_new();
    g_main_context_push_thread_default(call->context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* deadline = g_timeout_source_new(static_cast<guint>(timeout.count()));
    g_source_set_callback(deadline, OnDeadline, cancellable, nullptr);
    g_source_attach(deadline, call->context);
    // After the deadline a cancelled call ends at once; one that ignores the cancel is left to
    // itself a second later (this source only wakes the loop), so the app goes on.
    const guint graceMs = static_cast<guint>(timeout.count()) + 1000;
    GSource* giveUp = g_timeout_source_new(graceMs);
    g_source_set_callback(
        giveUp, [](gpointer) { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    g_source_attach(giveUp, call->context);
    start(cancellable, call);
    const gint64 end = g_get_monotonic_time() + gint64(graceMs) * 1000;
    while (!call->done && g_get_monotonic_time() < end)
        g_main_context_iteration(call->context, TRUE);
    for (GSource* source : {deadline, giveUp}) {
        g_source_destroy(source);
        g_source_unref(source);
    }
    g_main_context_pop_thread_default(call->context);
    g_object_unref(cancellable);
    if (!call->done) return nullptr;  // `call` stays for the completion that may never come
    GAsyncResult* result = call->result;
    g_main_context_unref(call->context);
    delete call;
    return result;
}

// The session bus as libsecret will use it, told not to end the app when the bus goes away
// (GLib's default for a shared bus connection).
bool PrepareBus(std::chrono::milliseconds timeout) {
    GAsyncResult* result = RunBounded(timeout, [](GCancellable* cancellable, Call* call) {
        g_bus_get(G_BUS_TYPE_SESSION, cancellable, OnDone, call);
    });
    if (!result) return false;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    g_object_unref(result);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_object_unref(bus);
    return true;
}

}  // namespace

SecretServiceKeyring::SecretServiceKeyring(std::chrono::milliseconds timeout) : timeout_(timeout) {}

SecretServiceKeyring::~SecretServiceKeyring() {
    std::memset(found_.data(), 0, found_.size());
}

SecretKeyring::Answer SecretServiceKeyring::Lookup(std::string& text) {
    if (!found_.empty()) {
        text = found_;
        return Answer::Found;
    }
    if (unavailable_ || !HasSessionBus() || !PrepareBus(timeout_)) {
        unavailable_ = true;
        return Answer::Unavailable;
    }
    GAsyncResult* result = RunBounded(timeout_, [](GCancellable* cancellable, Call* call) {
        secret_password_lookup(&kSchema, cancellable, OnDone, call, "purpose", kPurpose, nullptr);
    });
    GError* error = nullptr;
    gchar* password = result ? secret_password_lookup_finish(result, &error) : nullptr;
    if (result) g_object_unref(result);
    if (!result || error) {
        if (error) Log::Info(std::string("Secret Service lookup failed: ") + error->message);
        g_clear_error(&error);
        unavailable_ = true;
        return Answer::Unavailable;
    }
    if (!password) return Answer::Absent;
    found_ = password;
    secret_password_free(password);
    text = found_;
    return Answer::Found;
}

bool SecretServiceKeyring::Store(const std::string& text) {
    if (unavailable_ || !HasSessionBus() || !PrepareBus(timeout_)) {
        unavailable_ = true;
        return false;
    }
    GAsyncResult* result = RunBounded(timeout_, [&text](GCancellable* cancellable, Call* call) {
        secret_password_store(&kSchema, SECRET_COLLECTION_DEFAULT, "Trephine settings key",
                              text.c_str(), cancellable, OnDone, call, "purpose", kPurpose,
                              nullptr);
    });
    GError* error = nullptr;
    const bool stored = result && secret_password_store_finish(result, &error);
    if (result) g_object_unref(result);
    if (error)
        Log::Info(std::string("Secret Service could not keep the settings key: ") + error->message);
    g_clear_error(&error);
    if (!stored) {
        unavailable_ = true;
        return false;
    }
    found_ = text;
    return true;
}

std::shared_ptr<SecretKeyring> MakeSecretServiceKeyring() {
    return std::make_shared<SecretServiceKeyring>();
}

}  // namespace trephine::desktop
