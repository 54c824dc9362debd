#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <sys/uio.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include "BenchClocks.h"

// When the X server last drew on the screen: what the user sees change, whichever program drew it. A reader thread
// of its own takes the DAMAGE extension's report of every drawing into any window (a damage object on the root
// window, whose region holds every window of the screen) and notes when each arrived on the benchmark's wall clock.
// `mark` starts a measure: only drawing the server did after it counts, told apart by the sequence number every
// event carries (that of this connection's last request the server had handled). `lastRepaintWallMs` waits until
// the reader has taken everything the server sent before it, and answers when the last drawing since the mark came.
class BenchScreenRepaints {
public:
    explicit BenchScreenRepaints(const std::string& display)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(display.c_str(), &screenNumber);
        if (xcb_connection_has_error(m_connection) != 0)
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i)
            xcb_screen_next(&screens);
        if (screens.rem == 0)
            return;
        const xcb_window_t root = screens.data->root;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection, &s_damage);
        if (extension == nullptr || extension->present == 0)
            return;
        m_notifyEvent = extension->first_event;

        // The server answers nothing else of the extension before its version was asked.
        QueryVersion query;
        iovec parts[4] {};
        parts[2].iov_base = &query;
        parts[2].iov_len = sizeof query;
        xcb_protocol_request_t queryHeader {1, &s_damage, queryVersionOpcode, 0};
        const unsigned int asked = xcb_send_request(m_connection, XCB_REQUEST_CHECKED, parts + 2, &queryHeader);
        xcb_generic_error_t* error = nullptr;
        void* version = xcb_wait_for_reply(m_connection, asked, &error);
        std::free(error);
        if (version == nullptr)
            return;
        std::free(version);

        // A window of its own, never shown: the reader's wake-up calls are sent to it.
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, 0, m_window, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        Create create;
        create.damage = xcb_generate_id(m_connection);
        create.drawable = root;
        parts[2].iov_base = &create;
        parts[2].iov_len = sizeof create;
        xcb_protocol_request_t createHeader {1, &s_damage, createOpcode, 1};
        const xcb_void_cookie_t created {xcb_send_request(m_connection, XCB_REQUEST_CHECKED, parts + 2, &createHeader)};
        if (xcb_generic_error_t* refused = xcb_request_check(m_connection, created)) {
            std::free(refused);
            return;
        }
        m_ready = true;
        m_reader = std::thread([this] { read(); });
    }
    ~BenchScreenRepaints()
    {
        if (m_reader.joinable()) {
            wake(stopToken);
            m_reader.join();
        }
        if (m_connection != nullptr)
            xcb_disconnect(m_connection);
    }
    BenchScreenRepaints(const BenchScreenRepaints&) = delete;
    BenchScreenRepaints& operator=(const BenchScreenRepaints&) = delete;

    [[nodiscard]] bool ready() const { return m_ready; }

    // Drawing from now on counts; what the server drew before does not.
    void mark()
    {
        if (!m_ready)
            return;
        const xcb_get_input_focus_cookie_t asked = xcb_get_input_focus(m_connection);
        std::free(xcb_get_input_focus_reply(m_connection, asked, nullptr));
        m_lastMs.store(-1);
        m_since.store(asked.sequence);
    }

    // The wall time (BenchClocks::wallMilliseconds) at which the last drawing since `mark` that the server did
    // before this call arrived, or a negative number when there was none. A program of this process must have
    // had its own requests handled first (a round trip on its connection).
    [[nodiscard]] double lastRepaintWallMs()
    {
        if (!m_ready)
            return -1;
        const std::uint32_t token = ++m_tokens;
        if (!wake(token))
            return -1;
        std::unique_lock lock(m_mutex);
        if (!m_caughtUp.wait_for(lock, std::chrono::seconds(5), [&] { return m_reached >= token; }))
            return -1;
        return m_lastMs.load();
    }

private:
    // The DAMAGE extension's requests, as the protocol lays them out.
    struct QueryVersion {
        std::uint8_t majorOpcode = 0;
        std::uint8_t minorOpcode = 0;
        std::uint16_t length = 0;
        std::uint32_t majorVersion = 1;
        std::uint32_t minorVersion = 1;
    };
    static_assert(sizeof(QueryVersion) == 12);
    struct Create {
        std::uint8_t majorOpcode = 0;
        std::uint8_t minorOpcode = 0;
        std::uint16_t length = 0;
        std::uint32_t damage = 0;
        std::uint32_t drawable = 0;
        // Every drawing reported as it happens, with nothing to acknowledge.
        std::uint8_t level = rawRectangles;
        std::uint8_t pad[3] {};
    };
    static_assert(sizeof(Create) == 16);
    static constexpr std::uint8_t queryVersionOpcode = 0;
    static constexpr std::uint8_t createOpcode = 1;
    static constexpr std::uint8_t rawRectangles = 0;
    static constexpr std::uint32_t stopToken = 0xffffffff;
    static inline xcb_extension_t s_damage {"DAMAGE", 0};

    // A message to its own window, which the server hands back after everything it sent this connection before.
    bool wake(std::uint32_t token)
    {
        xcb_client_message_event_t message {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = XCB_ATOM_NONE;
        message.data.data32[0] = token;
        xcb_send_event(m_connection, 0, m_window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&message));
        return xcb_flush(m_connection) > 0;
    }

    void read()
    {
        while (xcb_generic_event_t* event = xcb_wait_for_event(m_connection)) {
            const double now = BenchClocks::wallMilliseconds();
            const std::uint8_t type = event->response_type & 0x7f;
            std::uint32_t token = 0;
            if (type == m_notifyEvent && event->full_sequence == m_since.load())
                m_lastMs.store(now);
            else if (type == XCB_CLIENT_MESSAGE)
                token = reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0];
            std::free(event);
            if (token == stopToken)
                return;
            if (token != 0) {
                {
                    const std::lock_guard lock(m_mutex);
                    m_reached = token;
                }
                m_caughtUp.notify_all();
            }
        }
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = 0;
    std::uint8_t m_notifyEvent = 0;
    bool m_ready = false;
    std::thread m_reader;
    std::atomic<unsigned int> m_since {0};
    std::atomic<double> m_lastMs {-1};
    std::uint32_t m_tokens = 0;
    std::mutex m_mutex;
    std::condition_variable m_caughtUp;
    std::uint32_t m_reached = 0;
};
