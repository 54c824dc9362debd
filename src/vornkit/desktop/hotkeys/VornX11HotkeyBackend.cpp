/*
 * Registering a hot key turns its descriptor into an X keysym and a modifier mask, grabs each
 * matching keycode under each lock combination, and stores the result under a new handle. Events
 * travel from the notifier through readEvents to dispatch, which strips the lock bits from a press
 * and compares it with the stored registrations. m_masks links the two sides: it supplies the bits
 * that go into a grab and the lock bits taken out of a press. A failed connectTo leaves
 * m_connection null, which isConnected, readEvents and the destructor test for.
 */
#include "vornkit/desktop/hotkeys/VornX11HotkeyBackend.h"

#include <algorithm>
#include <cstdlib>

#include <QMetaObject>
#include <QSocketNotifier>
#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "vornkit/desktop/hotkeys/VornX11KeyMap.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/system/VornDisplaySession.h"

namespace {

// The modifiers that tell combinations apart; the lock modifiers are removed before comparing.
constexpr std::uint16_t significantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 |
                                               XCB_MOD_MASK_2 | XCB_MOD_MASK_3 | XCB_MOD_MASK_4 | XCB_MOD_MASK_5;
// xModifiers refuses a descriptor that has a bit outside this set, rather than grabbing a
// combination with that modifier dropped.
constexpr std::uint32_t knownCarbonModifiers = VornHotkeyDescriptor::commandFlag | VornHotkeyDescriptor::shiftFlag |
                                               VornHotkeyDescriptor::optionFlag | VornHotkeyDescriptor::controlFlag;
// X keycodes fit in a byte; a keyboard map has at most this many keysyms per keycode that matter here.
constexpr int keysymColumnsToSearch = 4;

// xcb hands out replies, errors, events and keycode lists as malloc memory, so they must go back
// through free and not delete.
template <typename T>
struct FreeDeleter {
    void operator()(T* pointer) const noexcept { std::free(pointer); }
};
template <typename T>
using XcbReply = std::unique_ptr<T, FreeDeleter<T>>;

} // namespace

VornX11HotkeyBackend::VornX11HotkeyBackend()
{
    if (VornDisplaySession::detect() == VornDisplayServer::x11) {
        // A null name makes xcb take the display from $DISPLAY.
        connectTo(nullptr);
    }
}

VornX11HotkeyBackend::VornX11HotkeyBackend(const std::optional<std::string>& displayName)
{
    connectTo(displayName ? displayName->c_str() : nullptr);
}

VornX11HotkeyBackend::~VornX11HotkeyBackend()
{
    // The notifier goes first: it watches the connection's descriptor and calls readEvents, so it
    // must be gone before xcb_disconnect closes that descriptor.
    m_notifier.reset();
    if (m_connection == nullptr) {
        return;
    }
    for (const auto& [handle, registration] : m_registrations) {
        ungrab(registration.grabs);
    }
    // Ungrab requests wait in xcb's output buffer until a flush. The symbol table is freed next,
    // while the connection it was made from is still open.
    xcb_flush(m_connection);
    if (m_symbols != nullptr) {
        xcb_key_symbols_free(m_symbols);
    }
    xcb_disconnect(m_connection);
}

// Sets the members only once the connection and the screen have both been found good, so an early
// return leaves the backend in its unconnected state.
void VornX11HotkeyBackend::connectTo(const char* displayName)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        // A failed connection is still an object that must be released.
        xcb_disconnect(connection);
        return;
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    // xcb takes the screen number from the display name: ":0.1" gives 1, so one step reaches the
    // second root. The rem test stops the walk when the server has fewer screens than that.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection);
        return;
    }
    m_connection = connection;
    m_root = screens.data->root;
    // The symbol table has to exist before readModifierMasks, which looks up the keysyms of the
    // modifier keys in it.
    m_symbols = xcb_key_symbols_alloc(m_connection);
    readModifierMasks();
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_connection), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { readEvents(); });
}

bool VornX11HotkeyBackend::isConnected() const noexcept
{
    return m_connection != nullptr && xcb_connection_has_error(m_connection) == 0;
}

// Rebuilds m_masks from the server's modifier map. Without a reply the lock masks stay 0, which
// lockVariants skips, while Alt and Super still get their fallback bits.
void VornX11HotkeyBackend::readModifierMasks()
{
    m_masks = {};
    const XcbReply<xcb_get_modifier_mapping_reply_t> reply(
        xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
    if (reply) {
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(reply.get());
        const int perModifier = reply->keycodes_per_modifier;
        // Rows 0 to 2 are Shift, Lock and Control; the roles of Mod1 to Mod5 depend on the keys mapped to them.
        for (int row = 3; row < 8; ++row) {
            // The row number is also the bit number in the modifier mask: row 3 gives 0x08, which
            // is Mod1, and row 6 gives 0x40, which is Mod4.
            const auto mask = static_cast<std::uint16_t>(1u << row);
            for (int k = 0; k < perModifier; ++k) {
                // The map is one flat array of rows: with 4 keycodes per modifier, row 4 and k 1
                // read index 17. Unused slots hold 0 and are skipped.
                const xcb_keycode_t keycode = keycodes[row * perModifier + k];
                if (keycode == XCB_NO_SYMBOL) {
                    continue;
                }
                for (int column = 0; column < keysymColumnsToSearch; ++column) {
                    switch (xcb_key_symbols_get_keysym(m_symbols, keycode, column)) {
                    case XK_Num_Lock:
                        m_masks.numLock = mask;
                        break;
                    case XK_Scroll_Lock:
                        m_masks.scrollLock = mask;
                        break;
                    case XK_Alt_L:
                    case XK_Alt_R:
                    case XK_Meta_L:
                    case XK_Meta_R:
                        // The first row that carries an Alt or Meta key wins, so a later row with
                        // another of these keys does not move the mask. Super follows the same
                        // rule.
                        m_masks.alt = m_masks.alt != 0 ? m_masks.alt : mask;
                        break;
                    case XK_Super_L:
                    case XK_Super_R:
                        m_masks.super = m_masks.super != 0 ? m_masks.super : mask;
                        break;
                    default:
                        break;
                    }
                }
            }
        }
    }
    // The usual places, for servers whose modifier map names neither key.
    if (m_masks.alt == 0) {
        m_masks.alt = XCB_MOD_MASK_1;
    }
    if (m_masks.super == 0) {
        m_masks.super = XCB_MOD_MASK_4;
    }
}

// Translates descriptor flags into X modifier bits, with option as Alt and command as Super. With
// Super on Mod4, command plus shift gives 0x40 | 0x01 = 0x41. No flags give a valid mask of 0,
// which differs from the empty result for unknown flags.
std::optional<std::uint16_t> VornX11HotkeyBackend::xModifiers(std::uint32_t carbonModifiers) const
{
    if ((carbonModifiers & ~knownCarbonModifiers) != 0) {
        return std::nullopt;
    }
    std::uint16_t mask = 0;
    if ((carbonModifiers & VornHotkeyDescriptor::shiftFlag) != 0) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if ((carbonModifiers & VornHotkeyDescriptor::controlFlag) != 0) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if ((carbonModifiers & VornHotkeyDescriptor::optionFlag) != 0) {
        mask |= m_masks.alt;
    }
    if ((carbonModifiers & VornHotkeyDescriptor::commandFlag) != 0) {
        mask |= m_masks.super;
    }
    return mask;
}

// X matches a grab's modifiers exactly, so each lock state needs a grab of its own. This builds
// the subsets of the lock bits by doubling the list for each lock: with Caps Lock on 0x02 and Num
// Lock on 0x10, {0} becomes {0, 0x02} and then {0, 0x02, 0x10, 0x12}.
std::vector<std::uint16_t> VornX11HotkeyBackend::lockVariants() const
{
    std::vector<std::uint16_t> variants{0};
    for (const std::uint16_t lock : {std::uint16_t{XCB_MOD_MASK_LOCK}, m_masks.numLock, m_masks.scrollLock}) {
        if (lock == 0) {
            continue;
        }
        // The count is taken before the loop because the loop appends to the list it reads.
        const std::size_t count = variants.size();
        for (std::size_t i = 0; i < count; ++i) {
            variants.push_back(static_cast<std::uint16_t>(variants[i] | lock));
        }
    }
    // Two locks mapped to the same bit produce equal variants; dropping them avoids grabbing the
    // same combination twice.
    std::sort(variants.begin(), variants.end());
    variants.erase(std::unique(variants.begin(), variants.end()), variants.end());
    return variants;
}

void VornX11HotkeyBackend::installHandler(PressHandler handler)
{
    // Replaces any earlier handler. While the handler is empty, dispatch drops presses.
    m_handler = std::move(handler);
}

// All or nothing: a handle is returned only when the server accepted every grab. An unknown key,
// unknown modifier flags, a repeated descriptor or a keysym that no key produces is refused before
// any grab is sent.
std::optional<VornHotkeyBackend::Handle> VornX11HotkeyBackend::registerHotkey(const VornHotkeyDescriptor& descriptor,
                                                                             VornHotkeyIdentity identity)
{
    if (!isConnected()) {
        return std::nullopt;
    }
    const auto keysym = VornX11KeyMap::keysymForVirtualKey(descriptor.keyCode);
    const auto modifiers = xModifiers(descriptor.carbonModifiers);
    if (!keysym || !modifiers) {
        return std::nullopt;
    }
    // X lets a client take its own grab again without complaint; the platform refuses a second registration.
    for (const auto& [handle, registration] : m_registrations) {
        if (registration.descriptor == descriptor) {
            return std::nullopt;
        }
    }
    Registration registration{identity, descriptor, *modifiers, {}, {}};
    // Several keys can produce one keysym, so the result is a list that ends with XCB_NO_SYMBOL,
    // or null when there is none. A keycode may be listed more than once and is kept once.
    const XcbReply<xcb_keycode_t> keycodes(xcb_key_symbols_get_keycode(m_symbols, *keysym));
    for (const xcb_keycode_t* k = keycodes.get(); k != nullptr && *k != XCB_NO_SYMBOL; ++k) {
        if (std::find(registration.keycodes.begin(), registration.keycodes.end(), *k) == registration.keycodes.end()) {
            registration.keycodes.push_back(*k);
        }
    }
    if (registration.keycodes.empty()) {
        return std::nullopt;
    }

    // All grabs are sent before the first check, so waiting for the answers does not cost one
    // round trip per grab. One keycode with four lock variants makes four requests.
    std::vector<std::pair<Grab, xcb_void_cookie_t>> requests;
    for (const auto keycode : registration.keycodes) {
        for (const auto lock : lockVariants()) {
            const Grab grab{keycode, static_cast<std::uint16_t>(*modifiers | lock)};
            // With asynchronous modes keyboard and pointer events keep flowing during a grab; a
            // synchronous one would freeze them until the client allowed more events.
            requests.emplace_back(grab, xcb_grab_key_checked(m_connection, 1, m_root, grab.modifiers, grab.keycode,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    for (const auto& [grab, cookie] : requests) {
        // BadAccess: another client holds this combination.
        const XcbReply<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
        if (error) {
            refused = true;
        } else {
            registration.grabs.push_back(grab);
        }
    }
    // Placed before the refusal test because the checks above may have queued events whichever way
    // the registration ends.
    scheduleRead();
    if (refused) {
        ungrab(registration.grabs);
        xcb_flush(m_connection);
        return std::nullopt;
    }
    // Handles count up from 1 and are not reused after unregisterHotkey; a refused registration
    // consumes none.
    const Handle handle = m_nextHandle++;
    m_registrations.emplace(handle, std::move(registration));
    return handle;
}

// An unknown or already removed handle is ignored. The flush sends the release now instead of
// leaving it in the output buffer.
void VornX11HotkeyBackend::unregisterHotkey(Handle handle)
{
    const auto found = m_registrations.find(handle);
    if (found == m_registrations.end()) {
        return;
    }
    ungrab(found->second.grabs);
    xcb_flush(m_connection);
    m_registrations.erase(found);
}

void VornX11HotkeyBackend::ungrab(const std::vector<Grab>& grabs)
{
    for (const auto& grab : grabs) {
        xcb_ungrab_key(m_connection, grab.keycode, m_root, grab.modifiers);
    }
}

void VornX11HotkeyBackend::synchronize()
{
    if (!isConnected()) {
        return;
    }
    // The answer itself is not used. The server sends events and replies in order on one
    // connection, so once it has arrived, earlier presses are in xcb's queue for readEvents to
    // drain.
    const XcbReply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    readEvents();
}

// Waiting for a reply moves events that arrived meanwhile into xcb's queue, where the socket notifier no longer
// sees them; read them on the next turn of the event loop.
void VornX11HotkeyBackend::scheduleRead()
{
    if (m_notifier) {
        vornPostQueued(m_notifier.get(), [this] { readEvents(); });
    }
}

void VornX11HotkeyBackend::readEvents()
{
    if (m_connection == nullptr) {
        return;
    }
    while (xcb_generic_event_t* raw = xcb_poll_for_event(m_connection)) {
        const XcbReply<xcb_generic_event_t> event(raw);
        dispatch(event.get());
    }
    if (xcb_connection_has_error(m_connection) != 0 && m_notifier) {
        // The server went away; stop watching a socket that stays readable forever.
        m_notifier->setEnabled(false);
    }
}

void VornX11HotkeyBackend::dispatch(const xcb_generic_event_t* event)
{
    // The top bit marks events made by SendEvent; clearing it leaves the type code. Errors of
    // unchecked requests, such as the ungrabs, also arrive here with type 0 and match none of the
    // branches.
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_MAPPING_NOTIFY) {
        // The symbol table is refreshed first, since readModifierMasks reads keysyms from it.
        xcb_refresh_keyboard_mapping(m_symbols, reinterpret_cast<xcb_mapping_notify_event_t*>(
                                                    const_cast<xcb_generic_event_t*>(event)));
        readModifierMasks();
        return;
    }
    if (type == XCB_KEY_RELEASE) {
        const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
        // Releases reach the repeat filter even when no handler is installed, because this branch
        // comes before the handler test.
        m_repeats.released(release->detail, release->time);
        return;
    }
    if (type != XCB_KEY_PRESS || !m_handler) {
        return;
    }
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    if (!m_repeats.isNewPress(press->detail, press->time)) {
        return;
    }
    const std::uint16_t locks = XCB_MOD_MASK_LOCK | m_masks.numLock | m_masks.scrollLock;
    // Leaves only the bits a registration can hold, dropping locks and mouse buttons. Control and
    // Alt with Num Lock on report 0x04 | 0x08 | 0x10 = 0x1C; without the locks 0x12 that is 0x0C.
    // The comparison below is exact, so an extra Shift does not match.
    const auto pressed = static_cast<std::uint16_t>(press->state & significantModifiers & ~locks);
    for (const auto& [handle, registration] : m_registrations) {
        const bool keyMatches = std::find(registration.keycodes.begin(), registration.keycodes.end(), press->detail) !=
                                registration.keycodes.end();
        if (keyMatches && registration.modifiers == pressed) {
            // The handler gets a pointer to this local copy, which is valid only until the call
            // returns.
            const VornHotkeyIdentity identity = registration.identity;
            // The handler only schedules the action, so the map cannot change under this loop.
            (void)m_handler(&identity);
            return;
        }
    }
}
