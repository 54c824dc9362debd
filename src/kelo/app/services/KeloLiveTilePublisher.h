#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "vornkit/suite/VornLiveActivityTile.h"

class VornSuiteTelemetryBus;

// What the application's live tile shows.
struct KeloLiveTileState {
    bool isUnlocked = false;
    // The last audit's health score; none before the first audit (counts as 100).
    std::optional<std::int64_t> healthScore;
    std::int64_t activeItemCount = 0;
};

// Writes the application's live tile off the caller's thread, one write at a time on a worker of its own. Only
// the newest tile waiting is written, so a tile handed in later is never overwritten by one handed in earlier. A
// tile that shows what the last one written shows (only its time differs) is written only if its file is gone.
class KeloLiveTilePublisher {
public:
    // The bus must outlive the publisher.
    explicit KeloLiveTilePublisher(VornSuiteTelemetryBus& bus);
    // Writes the tile still waiting, then stops.
    ~KeloLiveTilePublisher();
    KeloLiveTilePublisher(const KeloLiveTilePublisher&) = delete;
    KeloLiveTilePublisher& operator=(const KeloLiveTilePublisher&) = delete;

    [[nodiscard]] static VornLiveActivityTile makeTile(const KeloLiveTileState& state,
                                                       std::chrono::system_clock::time_point now,
                                                       std::int32_t senderPID);

    // Returns at once; the tile replaces any tile still waiting. Ignored once withdrawn.
    void publish(VornLiveActivityTile tile);
    // Drops the tile still waiting, waits for a write under way, removes the tile file, and ignores every
    // later publication (the application is going away).
    void withdraw();
    // Returns once every tile handed in so far has been written or dropped.
    void waitForIdle();

private:
    void run();

    VornSuiteTelemetryBus& m_bus;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<VornLiveActivityTile> m_waiting;
    // The tile last taken for writing, and whether the one waiting shows the same (written only if its file is gone).
    std::optional<VornLiveActivityTile> m_lastTaken;
    bool m_waitingOnlyIfMissing = false;
    bool m_writing = false;
    bool m_withdrawn = false;
    bool m_stopping = false;
    std::thread m_worker;
};
