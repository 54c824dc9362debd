/*
 * Asks fprintd over the system D-Bus whether the current user can be checked by fingerprint, and
 * runs one such check. Both availability and verify go through findReader, which loads GIO,
 * connects to the bus, asks for the default device and requires an enrolled finger. From there
 * verify claims the device, starts verification and runs a private main loop until a final status
 * signal or the timeout stops it. The calls must keep the order Claim, VerifyStart, VerifyStop,
 * Release.
 */
#include "vornkit/presence/VornFprintdPresenceCheck.h"

#include <gio/gio.h>
#include <pwd.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/system/VornSharedLibrary.h"

namespace {

constexpr const char* fprintdName = "net.reactivated.Fprint";
constexpr const char* managerPath = "/net/reactivated/Fprint/Manager";
constexpr const char* managerInterface = "net.reactivated.Fprint.Manager";
constexpr const char* deviceInterface = "net.reactivated.Fprint.Device";
// Limits each D-Bus call separately, so the two calls in findReader can together block for up to
// 10 seconds.
constexpr int callTimeoutMs = 5000;

// The GIO and GObject functions this file calls. GIO, GObject and the mount and SELinux libraries they pull in load
// at the first fingerprint check; GLib itself is already there with Qt.
struct GioFunctions {
    decltype(&g_bus_get_sync) busGet;
    decltype(&g_dbus_connection_call_sync) connectionCall;
    decltype(&g_dbus_connection_signal_subscribe) signalSubscribe;
    decltype(&g_dbus_connection_signal_unsubscribe) signalUnsubscribe;
    decltype(&g_object_unref) objectUnref;

    explicit GioFunctions(const VornSharedLibrary& library)
        : busGet(VORN_LIBRARY_FUNCTION(library, g_bus_get_sync)),
          connectionCall(VORN_LIBRARY_FUNCTION(library, g_dbus_connection_call_sync)),
          signalSubscribe(VORN_LIBRARY_FUNCTION(library, g_dbus_connection_signal_subscribe)),
          signalUnsubscribe(VORN_LIBRARY_FUNCTION(library, g_dbus_connection_signal_unsubscribe)),
          objectUnref(VORN_LIBRARY_FUNCTION(library, g_object_unref))
    {
    }
};

// Null, with the reason, when GIO cannot be loaded: the check is then unavailable, as without a reader.
const GioFunctions* gioFunctions(std::string& reason)
{
    static VornLazyLibrary<GioFunctions> library("libgio-2.0.so.0");
    try {
        return &library.get();
    } catch (const VornSharedLibraryError& error) {
        reason = error.what();
        return nullptr;
    }
}

// Owns the error a GLib call may set. GLib wants the error slot to be null on entry, so one object
// can serve several calls only as long as the earlier ones succeeded.
struct GErrorPtr {
    GError* error = nullptr;
    ~GErrorPtr()
    {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
    [[nodiscard]] std::string message() const { return error != nullptr ? error->message : std::string(); }
};

// The deleter carries the unref function because it is looked up at run time, so a Connection has
// to be built with one.
struct ObjectUnref {
    decltype(&g_object_unref) unref;
    void operator()(gpointer object) const { unref(object); }
};
using Connection = std::unique_ptr<GDBusConnection, ObjectUnref>;

struct VariantUnref {
    void operator()(GVariant* v) const { g_variant_unref(v); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

std::string userName()
{
    // An entry whose strings need more than 16384 bytes makes getpwuid_r fail; the name is then
    // empty, as for a user id without an entry.
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr) {
        return result->pw_name;
    }
    return {};
}

// Blocks until the reply arrives. Null means failure, with the reason in error; a reply that does
// not have replyType counts as a failure too. The floating args value is consumed by the call, so
// callers must not unref it.
Variant call(const GioFunctions& gio, GDBusConnection* bus, const char* path, const char* interface,
             const char* method, GVariant* args, const GVariantType* replyType, GErrorPtr& error)
{
    return Variant(gio.connectionCall(bus, fprintdName, path, interface, method, args, replyType,
                                      G_DBUS_CALL_FLAGS_NO_AUTO_START, callTimeoutMs, nullptr, &error.error));
}

struct Reader {
    const GioFunctions* gio;
    Connection bus;
    std::string devicePath;
    std::string user;
};

// Finds the default reader of a user with enrolled fingers, or says why there is none.
std::optional<Reader> findReader(std::string& reason)
{
    const GioFunctions* gio = gioFunctions(reason);
    if (gio == nullptr) {
        return std::nullopt;
    }
    GErrorPtr error;
    Connection bus(gio->busGet(G_BUS_TYPE_SYSTEM, nullptr, &error.error), ObjectUnref {gio->objectUnref});
    if (!bus) {
        reason = error.message();
        return std::nullopt;
    }
    Variant device = call(*gio, bus.get(), managerPath, managerInterface, "GetDefaultDevice", nullptr,
                          G_VARIANT_TYPE("(o)"), error);
    if (!device) {
        reason = error.message();
        return std::nullopt;
    }
    // The "&o" format lends a pointer into the device reply. Reader copies it into a string, so
    // the path outlives the reply.
    const gchar* path = nullptr;
    g_variant_get(device.get(), "(&o)", &path);
    Reader reader{gio, std::move(bus), path, userName()};

    // From here on the connection is owned by reader, and the local bus is empty.
    GErrorPtr listError;
    Variant fingers = call(*gio, reader.bus.get(), reader.devicePath.c_str(), deviceInterface,
                           "ListEnrolledFingers", g_variant_new("(s)", reader.user.c_str()), G_VARIANT_TYPE("(as)"),
                           listError);
    if (!fingers) {
        reason = listError.message();
        return std::nullopt;
    }
    // The child comes with its own reference, which has to be dropped separately from fingers.
    GVariant* list = g_variant_get_child_value(fingers.get(), 0);
    const gsize count = g_variant_n_children(list);
    g_variant_unref(list);
    if (count == 0) {
        reason = "No enrolled fingerprints";
        return std::nullopt;
    }
    return reader;
}

// Shared between verify and the two loop callbacks. If finalStatus is still empty once the loop
// has ended, the timeout ended it.
struct VerifyState {
    GMainLoop* loop = nullptr;
    std::optional<std::string> finalStatus;
};

// Each signal carries a status text and a done flag. A status with done false, such as
// "verify-retry-scan", is ignored and the loop goes on waiting; "verify-match" with done true is
// stored and ends the loop.
void onVerifyStatus(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters,
                    gpointer data)
{
    auto* state = static_cast<VerifyState*>(data);
    const gchar* result = nullptr;
    gboolean done = FALSE;
    g_variant_get(parameters, "(&sb)", &result, &done);
    if (done) {
        state->finalStatus = result;
        g_main_loop_quit(state->loop);
    }
}

gboolean onTimeout(gpointer data)
{
    g_main_loop_quit(static_cast<VerifyState*>(data)->loop);
    return G_SOURCE_REMOVE;
}

} // namespace

VornFprintdPresenceCheck::VornFprintdPresenceCheck(std::chrono::seconds verifyTimeout)
    : m_verifyTimeout(verifyTimeout)
{
}

// Looks everything up anew at each call, so a reader attached or a finger enrolled since the last
// call is noticed. The device is not claimed.
VornPresenceCheck::Availability VornFprintdPresenceCheck::availability()
{
    std::string reason;
    if (!findReader(reason)) {
        return {false, reason};
    }
    return {true, {}};
}

VornPresenceCheck::Result VornFprintdPresenceCheck::verify(const std::string&)
{
    std::string reason;
    std::optional<Reader> reader = findReader(reason);
    if (!reader) {
        return {Outcome::unavailable, reason};
    }
    const GioFunctions& gio = *reader->gio;
    GDBusConnection* bus = reader->bus.get();
    const char* device = reader->devicePath.c_str();

    // Nothing needs undoing when the claim fails, since the context and the subscription are
    // created only afterwards.
    GErrorPtr claimError;
    if (!call(gio, bus, device, deviceInterface, "Claim", g_variant_new("(s)", reader->user.c_str()), nullptr,
              claimError)) {
        return {Outcome::failed, claimError.message()};
    }

    // Signals are delivered to the thread-default context current when subscribing, so verification runs its
    // own loop without touching the caller's.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    VerifyState state;
    state.loop = g_main_loop_new(context, FALSE);
    // Subscribing before VerifyStart means a status sent right after the start is not missed: it
    // waits in the context until the loop runs.
    const guint subscription = gio.signalSubscribe(
        bus, fprintdName, deviceInterface, "VerifyStatus", device, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, onVerifyStatus,
        &state, nullptr);

    Result result{Outcome::failed, {}};
    GErrorPtr startError;
    if (call(gio, bus, device, deviceInterface, "VerifyStart", g_variant_new("(s)", "any"), nullptr, startError)) {
        // The source goes on the private context, the one this loop runs; the time counts from the
        // successful VerifyStart.
        GSource* timeout = g_timeout_source_new_seconds(static_cast<guint>(m_verifyTimeout.count()));
        g_source_set_callback(timeout, onTimeout, &state, nullptr);
        g_source_attach(timeout, context);
        g_main_loop_run(state.loop);
        // Destroying detaches a timeout that has not fired, and does no harm after onTimeout has
        // already removed it. The unref then drops the reference held here.
        g_source_destroy(timeout);
        g_source_unref(timeout);

        if (!state.finalStatus) {
            result = {Outcome::failed, "Fingerprint check timed out"};
        } else if (*state.finalStatus == "verify-match") {
            result = {Outcome::verified, {}};
        } else if (*state.finalStatus == "verify-no-match") {
            result = {Outcome::declined, {}};
        } else {
            result = {Outcome::failed, *state.finalStatus};
        }
        // The outcome is already decided here, so an error from VerifyStop does not change it.
        GErrorPtr stopError;
        (void)call(gio, bus, device, deviceInterface, "VerifyStop", nullptr, nullptr, stopError);
    } else {
        result = {Outcome::failed, startError.message()};
    }

    // The callback holds the address of state, so the subscription has to end before this function
    // returns.
    gio.signalUnsubscribe(bus, subscription);
    GErrorPtr releaseError;
    (void)call(gio, bus, device, deviceInterface, "Release", nullptr, nullptr, releaseError);
    g_main_loop_unref(state.loop);
    // The pop must match the push above, on the same thread, or the caller would be left with this
    // context as its default.
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return result;
}

VornFprintdPresenceCheck& VornFprintdPresenceCheck::shared()
{
    static VornFprintdPresenceCheck check;
    return check;
}
