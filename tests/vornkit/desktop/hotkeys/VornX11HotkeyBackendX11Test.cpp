/*
 * Runs the X11 hotkey backend against a live X server, with keystrokes sent by the xdotool program
 * and a second X connection that holds or probes grabs as another application would. The fixture's
 * tests register through the manager, then either count how often an action runs while events are
 * processed, or ask the second client whether a combination is free. Before such a probe the
 * backend is synchronized, because the server does not order requests across connections. The last
 * two tests cover a display that cannot be reached and a Wayland session.
 */
#include "vornkit/desktop/hotkeys/VornX11HotkeyBackend.h"

#include <cstdlib>
#include <memory>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "vornkit/desktop/hotkeys/VornDesktopHotkeys.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

namespace {

constexpr std::uint32_t virtualKeyP = 0x23;
constexpr std::uint32_t virtualKeyQ = 0x0C;
constexpr std::uint32_t shiftControlOption =
    VornHotkeyDescriptor::shiftFlag | VornHotkeyDescriptor::controlFlag | VornHotkeyDescriptor::optionFlag;
// The same three modifiers as the X server sees them, with Option as Mod1. A grab by the other
// client collides with the backend's only if key and modifier mask both match.
constexpr std::uint16_t xShiftControlAlt = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;

QCoreApplication& application()
{
    // The X server starts afresh whenever its last client leaves, refusing connections meanwhile; one
    // connection held for the whole program keeps it up between tests.
    static xcb_connection_t* const keepServerUp = xcb_connect(nullptr, nullptr);
    (void)keepServerUp;
    // Qt refers to argc and argv for as long as the application object exists, so they have to be
    // static.
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_hotkeys_x11";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QCoreApplication* const app = new QCoreApplication(argc, argv);
    return *app;
}

// A second X client, as another program holding or probing grabs.
class OtherClient {
public:
    OtherClient() : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_symbols = xcb_key_symbols_alloc(m_connection);
    }
    ~OtherClient()
    {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    [[nodiscard]] bool isConnected() const { return xcb_connection_has_error(m_connection) == 0; }

    // xcb allocates the list of codes and leaves freeing it to the caller. X keycodes start at 8,
    // so 0 can stand for a symbol that no key produces.
    [[nodiscard]] xcb_keycode_t keycodeOf(xcb_keysym_t keysym) const
    {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
        const xcb_keycode_t first = codes != nullptr ? codes[0] : 0;
        std::free(codes);
        return first;
    }

    // True when the server gave this client the grab.
    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        // The check waits for the server's answer, so the result is final on return. The server
        // reports an error when another client already holds the same key and modifiers.
        xcb_generic_error_t* error = xcb_request_check(
            m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }

    void ungrab(xcb_keycode_t keycode, std::uint16_t modifiers)
    {
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        // An ungrab has no reply, so this asks for the input focus merely to wait for an answer.
        // The server handles one connection's requests in order, so the ungrab is done by then.
        // Without the wait, a following grab on the backend's connection could get there first and
        // be refused.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // The mask also contains locks that are switched on, with no key held down. It is 0 when the
    // query fails.
    [[nodiscard]] std::uint16_t pointerModifierState()
    {
        xcb_query_pointer_reply_t* reply =
            xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_root), nullptr);
        const std::uint16_t mask = reply != nullptr ? reply->mask : 0;
        std::free(reply);
        return mask;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_key_symbols_t* m_symbols = nullptr;
};

// Waits until the program has ended. The exit code is negative when it cannot be started, so a
// missing xdotool fails here too.
void xdotool(const QStringList& arguments)
{
    ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString();
}

// Polls for up to 10 seconds and processes events in between, since the hotkey actions run on this
// thread. The condition is tried once more after the deadline, so a result that arrives in the
// last round still counts.
template <typename Condition>
bool waitUntil(Condition condition)
{
    const QDeadlineTimer deadline(10000);
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return condition();
}

class VornX11HotkeyBackendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        application();
        // A fatal failure during set-up keeps the test body from running, so the tests can rely on
        // keycodeP, backend and manager.
        ASSERT_TRUE(other.isConnected()) << "needs an X display";
        keycodeP = other.keycodeOf(XK_p);
        ASSERT_NE(keycodeP, 0);
        auto owned = std::make_unique<VornX11HotkeyBackend>(std::nullopt);
        // The manager takes ownership on the last line of this method. This plain pointer is kept
        // for synchronize and is valid only while the manager lives.
        backend = owned.get();
        ASSERT_TRUE(backend->isConnected());
        manager = std::make_unique<VornGlobalHotkeyManager>(std::move(owned), VornDesktopHotkeys::mainThreadScheduler());
    }

    // Presses ⇧⌃⌥P once, then a marker combination; the marker's action runs after P's would have.
    int pressesOfPDeliveredByOneKeystroke()
    {
        int pCount = 0;
        int markerCount = 0;
        EXPECT_TRUE(manager->registerHotkey({virtualKeyP, shiftControlOption}, [&] { ++pCount; }));
        EXPECT_TRUE(manager->registerHotkey({virtualKeyQ, shiftControlOption}, [&] { ++markerCount; }));
        xdotool({"key", "shift+ctrl+alt+p", "shift+ctrl+alt+q"});
        // The marker ends the wait as soon as P's count is settled, without a fixed sleep. A lost
        // keystroke would then give 0 and a double delivery 2.
        EXPECT_TRUE(waitUntil([&] { return markerCount > 0; }));
        return pCount;
    }

    OtherClient other;
    xcb_keycode_t keycodeP = 0;
    VornX11HotkeyBackend* backend = nullptr;
    std::unique_ptr<VornGlobalHotkeyManager> manager;
};

TEST_F(VornX11HotkeyBackendTest, AKeystrokeRunsTheActionExactlyOnce)
{
    EXPECT_EQ(pressesOfPDeliveredByOneKeystroke(), 1);
}

TEST_F(VornX11HotkeyBackendTest, AHeldCombinationRunsTheActionOnce)
{
    int pCount = 0;
    int markerCount = 0;
    ASSERT_TRUE(manager->registerHotkey({virtualKeyP, shiftControlOption}, [&] { ++pCount; }));
    ASSERT_TRUE(manager->registerHotkey({virtualKeyQ, shiftControlOption}, [&] { ++markerCount; }));
    // The server repeats a held key after its delay; hold well past it.
    xdotool({"keydown", "shift+ctrl+alt+p"});
    // Events are processed during the whole hold of 1.5 seconds, so repeats reach the backend
    // while the key is down.
    const QDeadlineTimer held(1500);
    while (!held.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    xdotool({"keyup", "p"});
    xdotool({"key", "shift+ctrl+alt+q"});
    // Modifiers left down would be part of the state in which the next test's keystrokes arrive.
    xdotool({"keyup", "shift+ctrl+alt"});
    EXPECT_TRUE(waitUntil([&] { return markerCount > 0; }));
    EXPECT_EQ(pCount, 1);
}

TEST_F(VornX11HotkeyBackendTest, AKeystrokeRunsTheActionOnceWhateverLockIsOn)
{
    struct Case {
        const char* key;
        std::uint16_t mask;
    };
    // Xvfb's default keyboard map puts Num Lock on Mod2.
    for (const Case c : {Case{"Num_Lock", XCB_MOD_MASK_2}, Case{"Caps_Lock", XCB_MOD_MASK_LOCK}}) {
        SCOPED_TRACE(c.key);
        // The helper registers the same two combinations in each round, and a second registration
        // would be refused while the first is still in place.
        manager->unregisterAll();
        xdotool({"key", c.key});
        ASSERT_NE(other.pointerModifierState() & c.mask, 0) << "the lock did not turn on";
        const int presses = pressesOfPDeliveredByOneKeystroke();
        // Pressing the key again switches the lock off. A lock is state of the server, so it would
        // otherwise carry over into the next round and the tests after it.
        xdotool({"key", c.key});
        ASSERT_EQ(other.pointerModifierState() & c.mask, 0) << "the lock did not turn off";
        EXPECT_EQ(presses, 1);
    }
}

TEST_F(VornX11HotkeyBackendTest, ACombinationAnotherClientHoldsIsRefused)
{
    ASSERT_TRUE(other.grab(keycodeP, xShiftControlAlt));
    EXPECT_EQ(manager->registerHotkey({virtualKeyP, shiftControlOption}, [] {}), std::nullopt);
    other.ungrab(keycodeP, xShiftControlAlt);
    // The refused registration used up id 1.
    EXPECT_EQ(manager->registerHotkey({virtualKeyP, shiftControlOption}, [] {}), std::optional<std::uint32_t>(2));
}

TEST_F(VornX11HotkeyBackendTest, ARefusedLockVariantReleasesTheGrabsAlreadyTaken)
{
    // Only the Num Lock variant is taken, so the plain combination is still free when the backend
    // asks for it. One refused variant has to make the whole registration fail.
    const std::uint16_t withNumLock = xShiftControlAlt | XCB_MOD_MASK_2;
    ASSERT_TRUE(other.grab(keycodeP, withNumLock));
    EXPECT_EQ(manager->registerHotkey({virtualKeyP, shiftControlOption}, [] {}), std::nullopt);
    // The backend releases its grabs on its own connection, and those requests must be through
    // before the other client probes.
    backend->synchronize();

    EXPECT_TRUE(other.grab(keycodeP, xShiftControlAlt));
    EXPECT_TRUE(other.grab(keycodeP, xShiftControlAlt | XCB_MOD_MASK_LOCK));
    other.ungrab(keycodeP, xShiftControlAlt);
    other.ungrab(keycodeP, xShiftControlAlt | XCB_MOD_MASK_LOCK);
    other.ungrab(keycodeP, withNumLock);
}

TEST_F(VornX11HotkeyBackendTest, UnregisteringReleasesEveryVariant)
{
    const auto id = manager->registerHotkey({virtualKeyP, shiftControlOption}, [] {});
    ASSERT_TRUE(id);
    // The registration names no lock, yet a grab with both lock bits is refused, so it covers that
    // variant as well.
    EXPECT_FALSE(other.grab(keycodeP, xShiftControlAlt | XCB_MOD_MASK_2 | XCB_MOD_MASK_LOCK));

    manager->unregister(*id);
    backend->synchronize();
    // The four cases are no lock, Caps Lock, Num Lock and both. The list needs one common type;
    // two enumerators joined with | are already int, so the single ones are converted.
    for (const int lock : {0, int{XCB_MOD_MASK_LOCK}, int{XCB_MOD_MASK_2}, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}) {
        SCOPED_TRACE(lock);
        EXPECT_TRUE(other.grab(keycodeP, static_cast<std::uint16_t>(xShiftControlAlt | lock)));
        other.ungrab(keycodeP, static_cast<std::uint16_t>(xShiftControlAlt | lock));
    }
}

TEST_F(VornX11HotkeyBackendTest, TheSameCombinationCannotBeRegisteredTwice)
{
    EXPECT_TRUE(manager->registerHotkey({virtualKeyP, shiftControlOption}, [] {}));
    // X lets a client repeat its own grab without an error, so this refusal cannot be left to the
    // server.
    EXPECT_EQ(manager->registerHotkey({virtualKeyP, shiftControlOption}, [] {}), std::nullopt);
}

TEST_F(VornX11HotkeyBackendTest, UnknownKeysAndModifiersAreRefused)
{
    // Each of the two lines spoils one half of the descriptor and keeps the other valid, so the
    // refusal can be traced to that half.
    EXPECT_EQ(manager->registerHotkey({0x0A /* no ANSI key */, shiftControlOption}, [] {}), std::nullopt);
    EXPECT_EQ(manager->registerHotkey({virtualKeyP, 0x0400 /* caps lock bit */}, [] {}), std::nullopt);
}

TEST(VornX11HotkeyBackendSessionTest, WithoutADisplayEveryRegistrationFailsQuietly)
{
    application();
    VornX11HotkeyBackend noServer(std::optional<std::string>(":4711"));
    EXPECT_FALSE(noServer.isConnected());
    EXPECT_EQ(noServer.registerHotkey({virtualKeyP, shiftControlOption}, {}), std::nullopt);
    // This has to return even though there is no connection to wait on.
    noServer.synchronize();
}

TEST(VornX11HotkeyBackendSessionTest, AWaylandSessionIsNotGrabbedThroughXwayland)
{
    application();
    const char* old = std::getenv("WAYLAND_DISPLAY");
    // The value is copied because the pointer from getenv may become invalid once setenv changes
    // the variable.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    ::setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    VornX11HotkeyBackend waylandSession;
    // Restored before the checks, so the backend must have made its decision while it was
    // constructed. A variable that was not set is removed again rather than left empty.
    if (saved) {
        ::setenv("WAYLAND_DISPLAY", saved->c_str(), 1);
    } else {
        ::unsetenv("WAYLAND_DISPLAY");
    }
    EXPECT_FALSE(waylandSession.isConnected());
    EXPECT_EQ(waylandSession.registerHotkey({virtualKeyP, shiftControlOption}, {}), std::nullopt);
}

} // namespace
