#pragma once

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xcbext.h>

// Input sent to an X server from the benchmark itself, through the XTEST extension as xdotool sends it, so that a
// figure can start when the input goes out. Started through xdotool, a figure would also hold xdotool's own start,
// its connection and its keyboard map lookups (over a tenth of a second for a click), which no user waits for.
class BenchXInput {
public:
    explicit BenchXInput(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection) != 0)
            return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &s_xtest);
        if (extension == nullptr || extension->present == 0)
            return;
        m_keySymbols = xcb_key_symbols_alloc(m_connection);
        m_ready = m_keySymbols != nullptr;
    }
    ~BenchXInput()
    {
        if (m_keySymbols != nullptr)
            xcb_key_symbols_free(m_keySymbols);
        if (m_connection != nullptr)
            xcb_disconnect(m_connection);
    }
    BenchXInput(const BenchXInput&) = delete;
    BenchXInput& operator=(const BenchXInput&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }

    // A key as xdotool names it ("Return", "BackSpace", "ctrl+f", "a"): the modifiers pressed, the key pressed and
    // released, the modifiers released. Queued only: `send` puts it on the wire.
    [[nodiscard]] bool queueKey(const std::string& name)
    {
        std::vector<xcb_keycode_t> modifiers;
        std::string rest = name;
        for (std::size_t plus = rest.find('+'); plus != std::string::npos && plus + 1 < rest.size();
             plus = rest.find('+')) {
            const std::string modifier = rest.substr(0, plus);
            rest = rest.substr(plus + 1);
            const std::optional<xcb_keycode_t> code =
                keycode(modifier == "ctrl" ? 0xffe3 : modifier == "shift" ? 0xffe1 : modifier == "alt" ? 0xffe9 : 0);
            if (!code)
                return false;
            modifiers.push_back(*code);
        }
        std::uint32_t symbol = 0;
        if (rest == "Return")
            symbol = 0xff0d;
        else if (rest == "BackSpace")
            symbol = 0xff08;
        else if (rest.size() == 1 && static_cast<unsigned char>(rest[0]) >= 0x20 && static_cast<unsigned char>(rest[0]) < 0x7f)
            symbol = static_cast<unsigned char>(rest[0]);
        const std::optional<xcb_keycode_t> code = keycode(symbol);
        if (!code)
            return false;
        for (const xcb_keycode_t modifier : modifiers)
            fake(XCB_KEY_PRESS, modifier);
        fake(XCB_KEY_PRESS, *code);
        fake(XCB_KEY_RELEASE, *code);
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            fake(XCB_KEY_RELEASE, *it);
        return true;
    }

    // A click of the first button where the pointer is. Queued only.
    void queueClick()
    {
        fake(XCB_BUTTON_PRESS, 1);
        fake(XCB_BUTTON_RELEASE, 1);
    }

    // What was queued goes to the server now.
    [[nodiscard]] bool send() { return xcb_flush(m_connection) > 0; }

private:
    // The request of XTEST's FakeInput, as the protocol lays it out.
    struct FakeInput {
        std::uint8_t majorOpcode = 0;
        std::uint8_t minorOpcode = 0;
        std::uint16_t length = 0;
        std::uint8_t type = 0;
        std::uint8_t detail = 0;
        std::uint8_t pad0[2] {};
        std::uint32_t time = 0;
        xcb_window_t root = 0;
        std::uint8_t pad1[8] {};
        std::int16_t rootX = 0;
        std::int16_t rootY = 0;
        std::uint8_t pad2[7] {};
        std::uint8_t deviceid = 0;
    };
    static_assert(sizeof(FakeInput) == 36);
    static constexpr std::uint8_t fakeInputOpcode = 2;
    static inline xcb_extension_t s_xtest {"XTEST", 0};

    std::optional<xcb_keycode_t> keycode(std::uint32_t symbol) const
    {
        if (symbol == 0)
            return std::nullopt;
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_keySymbols, symbol);
        if (codes == nullptr)
            return std::nullopt;
        const xcb_keycode_t code = codes[0];
        std::free(codes);
        return code == XCB_NO_SYMBOL ? std::nullopt : std::optional<xcb_keycode_t>(code);
    }

    void fake(std::uint8_t type, std::uint8_t detail)
    {
        FakeInput request;
        request.type = type;
        request.detail = detail;
        iovec parts[4] {};
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof request;
        xcb_protocol_request_t header {2, &s_xtest, fakeInputOpcode, 1};
        (void)xcb_send_request(m_connection, 0, parts + 2, &header);
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_key_symbols_t* m_keySymbols = nullptr;
    bool m_ready = false;
};
