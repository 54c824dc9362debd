#include "kelo/app/services/KeloLiveTilePublisher.h"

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

void KeloLiveTilePublisher::publish(VornLiveActivityTile tile)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_withdrawn) {
            return;
        }
        m_waiting = std::move(tile);
    }
    m_changed.notify_all();
}

void KeloLiveTilePublisher::withdraw()
{
    std::unique_lock lock(m_mutex);
    m_withdrawn = true;
    m_waiting.reset();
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
        m_waiting.reset();
        m_writing = true;
        lock.unlock();
        m_bus.publishLiveTile(tile, false);
        lock.lock();
        m_writing = false;
        m_changed.notify_all();
    }
}
