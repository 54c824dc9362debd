#include "kelo/app/services/KeloLiveTilePublisher.h"

#include <filesystem>
#include <string>
#include <utility>

#include "vornkit/suite/VornSuiteTelemetryBus.h"

KeloLiveTilePublisher::KeloLiveTilePublisher(VornSuiteTelemetryBus& bus) : m_bus(bus)
{
    m_worker = std::thread([this] { run(); });
}

KeloLiveTilePublisher::~KeloLiveTilePublisher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_worker.join();
}

VornLiveActivityTile KeloLiveTilePublisher::makeTile(const KeloLiveTileState& state,
                                                     std::chrono::system_clock::time_point now,
                                                     std::int32_t senderPID)
{
    using Tone = VornLiveActivityTile::Tone;
    if (!state.isUnlocked) {
        return VornLiveActivityTile::make({.app = VornSuiteApp::vornKelo,
                                           .timestamp = now,
                                           .senderPID = senderPID,
                                           .titleEN = "Vault Locked",
                                           .titleTR = "Kasa Kilitli",
                                           .primaryMetric = "AES-256-GCM",
                                           .secondaryMetric = "VKV1",
                                           .tone = Tone::neutral,
                                           .priority = 40});
    }
    const std::int64_t score = state.healthScore.value_or(100);
    const Tone tone = score >= 80 ? Tone::success : score >= 55 ? Tone::warning : Tone::danger;
    return VornLiveActivityTile::make({.app = VornSuiteApp::vornKelo,
                                       .timestamp = now,
                                       .senderPID = senderPID,
                                       .titleEN = "Vault Unlocked",
                                       .titleTR = "Kasa Açık",
                                       .primaryMetric = std::to_string(state.activeItemCount) + " items",
                                       .secondaryMetric = "Health " + std::to_string(score) + "%",
                                       .progress = static_cast<double>(score) / 100.0,
                                       .tone = tone,
                                       .priority = 55});
}

namespace {

// Whether two tiles show the same: the time each was made does not count.
bool showsTheSame(VornLiveActivityTile a, const VornLiveActivityTile& b)
{
    a.timestamp = b.timestamp;
    return a == b;
}

} // namespace

void KeloLiveTilePublisher::publish(VornLiveActivityTile tile)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_withdrawn) {
            return;
        }
        // A save that leaves the tile as it is (the same count, the same score) rewrites and syncs no file unless
        // the file is gone. It still replaces a different tile waiting: what it shows is the newest.
        m_waitingOnlyIfMissing = m_lastTaken && showsTheSame(tile, *m_lastTaken);
        m_waiting = std::move(tile);
    }
    m_changed.notify_all();
}

void KeloLiveTilePublisher::withdraw()
{
    std::unique_lock lock(m_mutex);
    m_withdrawn = true;
    m_waiting.reset();
    m_lastTaken.reset();
    m_changed.wait(lock, [this] { return !m_writing; });
    m_bus.clearLiveTile(VornSuiteApp::vornKelo);
}

void KeloLiveTilePublisher::waitForIdle()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_waiting && !m_writing; });
}

void KeloLiveTilePublisher::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_waiting || m_stopping; });
        if (!m_waiting) {
            return;
        }
        const VornLiveActivityTile tile = std::move(*m_waiting);
        const bool onlyIfMissing = m_waitingOnlyIfMissing;
        m_waiting.reset();
        if (!onlyIfMissing) {
            m_lastTaken = tile;
        }
        m_writing = true;
        lock.unlock();
        // The file is looked for here, off the caller's thread: one removed from outside, or a write that failed
        // (a full disk), is written again.
        std::error_code error;
        if (!onlyIfMissing || !std::filesystem::exists(m_bus.liveTilePath(tile.app), error)) {
            m_bus.publishLiveTile(tile, false);
        }
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
