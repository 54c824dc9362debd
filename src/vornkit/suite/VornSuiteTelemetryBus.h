#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/suite/VornAgendaLiveStatus.h"
#include "vornkit/suite/VornCalmLiveStatus.h"
#include "vornkit/suite/VornFaderLiveStatus.h"
#include "vornkit/suite/VornGaugeLiveStatus.h"
#include "vornkit/suite/VornHeapLiveStatus.h"
#include "vornkit/suite/VornLiveActivityTile.h"
#include "vornkit/suite/VornReapLiveStatus.h"
#include "vornkit/suite/VornScreenRect.h"
#include "vornkit/suite/VornSuiteNotifier.h"
#include "vornkit/suite/VornTuneLiveStatus.h"
#include "vornkit/suite/VornVirtualMemorySummary.h"

// The suite's shared folder of live facts: one snapshot per sibling app ("<app>-live.json"), live tiles in
// "LiveTiles", and the "telemetryUpdated" and "calmDockHover" signals. A reader trusts a record while it is
// recent and its sender alive. Files are written 0600 in 0700 folders and read only when they are regular,
// ours and small; tiles are read from at most `maxTileFiles` entries among the first `maxTileNames` names of the
// folder. File faults, and records that cannot be encoded, are swallowed.
class VornSuiteTelemetryBus {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static constexpr std::uint64_t maxSnapshotBytes = 1024 * 1024;
    static constexpr std::uint64_t maxTileBytes = 16 * 1024;
    static constexpr std::size_t maxTileFiles = 256;
    static constexpr std::size_t maxTileNames = 4 * maxTileFiles;
    // The memory app's snapshot is merged into the summary while it is at most this old.
    static constexpr double summarySnapshotMaxAgeSeconds = 18;

    // Where the summary looks besides the shared folder.
    struct SystemSources {
        std::filesystem::path procDirectory = "/proc";
        // <cache>/VornHeap/Pools is the first pool folder.
        std::filesystem::path cacheDirectory;
        // The memory app's config ("customPoolDirectory" names a second pool folder).
        std::filesystem::path heapConfigFile;
        // Mounted sparse disks appear as <volumes>/<name>.
        std::filesystem::path volumesDirectory;
        [[nodiscard]] static SystemSources standard();
    };

    // No base: <suite data>/SuiteTelemetry. A null notifier sends and hears nothing. Creates nothing on disk.
    explicit VornSuiteTelemetryBus(const std::optional<std::filesystem::path>& baseDirectory = std::nullopt,
                                   VornSuiteNotifier* notifier = nullptr,
                                   SystemSources sources = SystemSources::standard());

    [[nodiscard]] const std::filesystem::path& baseDirectory() const { return m_base; }
    [[nodiscard]] static std::string telemetryUpdatedNotification() { return "com.zarquelon.suite.telemetryUpdated"; }
    [[nodiscard]] static std::string calmDockHoverNotification() { return "com.zarquelon.suite.calmDockHover"; }
    [[nodiscard]] std::filesystem::path snapshotPath(VornSuiteApp app) const;
    [[nodiscard]] std::filesystem::path liveTilePath(VornSuiteApp app) const;

    void publishHeapStatus(const VornHeapLiveStatus& status, bool notifyPeers);
    void publishGaugeStatus(const VornGaugeLiveStatus& status);
    void publishReapStatus(const VornReapLiveStatus& status);
    void publishFaderStatus(const VornFaderLiveStatus& status, bool notifyPeers);
    void publishTuneStatus(const VornTuneLiveStatus& status, bool notifyPeers);
    void publishCalmStatus(const VornCalmLiveStatus& status, bool notifyPeers);
    void publishAgendaStatus(const VornAgendaLiveStatus& status, bool notifyPeers);

    [[nodiscard]] std::optional<VornHeapLiveStatus> readHeapStatus(TimePoint now, double maxAgeSeconds) const;
    [[nodiscard]] std::optional<VornGaugeLiveStatus> readGaugeStatus(TimePoint now, double maxAgeSeconds) const;
    [[nodiscard]] std::optional<VornReapLiveStatus> readReapStatus(TimePoint now, double maxAgeSeconds) const;
    [[nodiscard]] std::optional<VornFaderLiveStatus> readFaderStatus(TimePoint now, double maxAgeSeconds) const;
    [[nodiscard]] std::optional<VornTuneLiveStatus> readTuneStatus(TimePoint now, double maxAgeSeconds) const;
    [[nodiscard]] std::optional<VornCalmLiveStatus> readCalmStatus(TimePoint now, double maxAgeSeconds) const;
    [[nodiscard]] std::optional<VornAgendaLiveStatus> readAgendaStatus(TimePoint now, double maxAgeSeconds) const;

    // Removes the snapshot of one of the seven apps above; nothing for any other app.
    void clearStatus(VornSuiteApp app);

    void publishLiveTile(const VornLiveActivityTile& tile, bool notifyPeers);
    void clearLiveTile(VornSuiteApp app);
    // Fresh tiles, higher priority first, then newer first, else in listing order.
    [[nodiscard]] std::vector<VornLiveActivityTile> readLiveTiles(TimePoint now, double maxAgeSeconds) const;

    [[nodiscard]] VornVirtualMemorySummary readVirtualMemorySummary(TimePoint now) const;
    // The memory app's mounted sparse disks, each name counted once.
    struct SparseDisks {
        std::int64_t count = 0;
        std::int64_t capacityBytes = 0;
        std::int64_t usedBytes = 0;
        std::vector<std::string> names;
    };
    [[nodiscard]] SparseDisks detectMountedVornHeapSparseDisks() const;

    [[nodiscard]] std::optional<VornSuiteNotifier::Token> observeTelemetryUpdates(std::function<void()> handler);
    void postCalmDockHoverTarget(const std::optional<std::string>& target);
    // The handler gets "mini", "studio" or nothing (any other text).
    [[nodiscard]] std::optional<VornSuiteNotifier::Token>
    observeCalmDockHover(std::function<void(const std::optional<std::string>&)> handler);

    // "mini" or "studio" when the dragged frame's centre lies in that target or covers at least 22 % of its
    // own area there; the mini panel is tried first.
    [[nodiscard]] static std::optional<std::string> detectDockDropTarget(const VornScreenRect& dragged,
                                                                         const std::optional<VornScreenRect>& mini,
                                                                         const std::optional<VornScreenRect>& studio);

    // How many names the last tile read looked at.
    [[nodiscard]] std::size_t lastTileScanNames() const { return m_lastTileScanNames; }

    // Whose files are trusted; the current user unless a test says otherwise.
    void setTrustedOwner(uid_t owner) { m_owner = owner; }

private:
    template <class Record>
    void publish(VornSuiteApp app, const Record& record, bool notifyPeers);
    template <class Record>
    [[nodiscard]] std::optional<Record> read(VornSuiteApp app, TimePoint now, double maxAgeSeconds) const;
    void notifyUpdated();

    std::filesystem::path m_base;
    VornSuiteNotifier* m_notifier;
    SystemSources m_sources;
    uid_t m_owner;
    mutable std::atomic<std::size_t> m_lastTileScanNames = 0;
};
