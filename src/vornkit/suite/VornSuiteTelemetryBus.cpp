/*
 * Keeps small JSON records in a shared folder so that processes can see each other's state.
 * Publishing encodes a record, writes it and may then post a signal; reading checks the folder,
 * loads a file under a size cap, decodes it and drops what is not fresh. Tiles are gathered by
 * scanning their folder and then sorted. The memory summary starts from kernel figures and is
 * completed from a fresh VornHeap snapshot or, without one, from a scan of mounted disks. The dock
 * functions pass a hover target by signal and work out a drop target from rectangles.
 */
#include "vornkit/suite/VornSuiteTelemetryBus.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <system_error>
#include <unordered_set>

#include "vornkit/files/VornPaths.h"
#include "vornkit/suite/VornKernelMemoryReading.h"
#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/suite/VornSuiteSharedFolder.h"
#include "vornkit/utilities/VornSaturatingAdd.h"

namespace {

// A VornHeap config above 65536 bytes is treated as if there were none.
constexpr std::uint64_t maxConfigBytes = 64 * 1024;

// Used by clearStatus to pass over apps that publish no snapshot here. An app that gains a
// snapshot needs a case in this list, or clearStatus will leave its file in place.
bool hasSnapshot(VornSuiteApp app)
{
    switch (app) {
    case VornSuiteApp::vornHeap:
    case VornSuiteApp::vornGauge:
    case VornSuiteApp::vornReap:
    case VornSuiteApp::vornFader:
    case VornSuiteApp::vornTune:
    case VornSuiteApp::vornCalm:
    case VornSuiteApp::vornAgenda:
        return true;
    default:
        return false;
    }
}

std::string lowercaseExtension(const std::filesystem::path& path)
{
    std::string ext = path.extension().string();
    // tolower is undefined for negative values other than EOF, so the lambda takes each character
    // as unsigned. ".JSON" and ".json" then compare equal.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

std::string trimmed(std::string text)
{
    const auto first = text.find_first_not_of(" \t\r\n\v\f");
    // substr would throw on npos, so a text of white space alone is answered here. Otherwise "  /a
    // " has its first kept character at 2 and its last at 3, which gives a length of 2 and the
    // result "/a".
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n\v\f") - first + 1);
}

} // namespace

VornSuiteTelemetryBus::SystemSources VornSuiteTelemetryBus::SystemSources::standard()
{
    SystemSources sources;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // An empty or relative XDG_CACHE_HOME is not absolute, so it falls back to ~/.cache just as an
    // unset one does.
    sources.cacheDirectory = cache && std::filesystem::path(cache).is_absolute() ? std::filesystem::path(cache)
                                                                                   : VornPaths::homeDirectory() / ".cache";
    sources.heapConfigFile = VornPaths::applicationSupportDirectory("VornHeap") / "config.json";
    const char* user = std::getenv("USER");
    // With USER unset or empty the join adds no name, and the volumes are looked for directly
    // under /media.
    sources.volumesDirectory = std::filesystem::path("/media") / (user && *user ? user : "");
    return sources;
}

// Files this process creates belong to its effective user, so that is the owner the readers
// compare with until setTrustedOwner changes it.
VornSuiteTelemetryBus::VornSuiteTelemetryBus(const std::optional<std::filesystem::path>& baseDirectory,
                                             VornSuiteNotifier* notifier, SystemSources sources)
    : m_base(baseDirectory ? *baseDirectory : VornPaths::suiteDataDirectory() / "SuiteTelemetry"),
      m_notifier(notifier),
      m_sources(std::move(sources)),
      m_owner(::geteuid())
{
}

std::filesystem::path VornSuiteTelemetryBus::snapshotPath(VornSuiteApp app) const
{
    return m_base / (VornSuiteApps::lowercaseName(app) + "-live.json");
}

std::filesystem::path VornSuiteTelemetryBus::liveTilePath(VornSuiteApp app) const
{
    // Tiles have a folder of their own, so the scan in readLiveTiles does not run into the
    // snapshots.
    return m_base / "LiveTiles" / (VornSuiteApps::lowercaseName(app) + ".json");
}

void VornSuiteTelemetryBus::notifyUpdated()
{
    if (m_notifier) {
        m_notifier->post(VornSuiteSignals::telemetryUpdated, "");
    }
}

template <class Record>
void VornSuiteTelemetryBus::publish(VornSuiteApp app, const Record& record, bool notifyPeers)
{
    // The write comes before the signal, so a peer that reads as soon as it is told finds the new
    // snapshot. The result of the write is dropped, and a failed write does not hold the signal
    // back.
    try {
        (void)VornSuiteSharedFolder::writePrivate(snapshotPath(app), record.encode());
    } catch (const std::exception&) {
        // A record that cannot be encoded (a text that is not UTF-8, say) is not written; peers are still told,
        // as they re-read anyway.
    }
    if (notifyPeers) {
        notifyUpdated();
    }
}

// The caller gets the same empty answer for a missing, oversized, malformed or stale snapshot and
// cannot tell them apart.
template <class Record>
std::optional<Record> VornSuiteTelemetryBus::read(VornSuiteApp app, TimePoint now, double maxAgeSeconds) const
{
    if (!VornSuiteSharedFolder::isTrustedFolder(m_base, m_owner)) {
        return std::nullopt;
    }
    const auto content = VornSuiteSharedFolder::readTrusted(snapshotPath(app), maxSnapshotBytes, m_owner);
    if (!content) {
        return std::nullopt;
    }
    try {
        // Only VornSuiteRecordError is caught below, so a decode must report its faults as that
        // type; any other exception would reach the caller.
        Record record = Record::decode(*content);
        if (!record.isFresh(now, maxAgeSeconds)) {
            return std::nullopt;
        }
        return record;
    } catch (const VornSuiteRecordError&) {
        return std::nullopt;
    }
}

void VornSuiteTelemetryBus::publishHeapStatus(const VornHeapLiveStatus& s, bool notify) { publish(VornSuiteApp::vornHeap, s, notify); }
// Gauge and Reap snapshots are written without a signal, so peers see them only when they next
// read. The other five leave that choice to the caller.
void VornSuiteTelemetryBus::publishGaugeStatus(const VornGaugeLiveStatus& s) { publish(VornSuiteApp::vornGauge, s, false); }
void VornSuiteTelemetryBus::publishReapStatus(const VornReapLiveStatus& s) { publish(VornSuiteApp::vornReap, s, false); }
void VornSuiteTelemetryBus::publishFaderStatus(const VornFaderLiveStatus& s, bool notify) { publish(VornSuiteApp::vornFader, s, notify); }
void VornSuiteTelemetryBus::publishTuneStatus(const VornTuneLiveStatus& s, bool notify) { publish(VornSuiteApp::vornTune, s, notify); }
void VornSuiteTelemetryBus::publishCalmStatus(const VornCalmLiveStatus& s, bool notify) { publish(VornSuiteApp::vornCalm, s, notify); }
void VornSuiteTelemetryBus::publishAgendaStatus(const VornAgendaLiveStatus& s, bool notify) { publish(VornSuiteApp::vornAgenda, s, notify); }

// Each reader pairs a record type with the app whose file holds it, and the pair must match the
// one in the publisher above.
std::optional<VornHeapLiveStatus> VornSuiteTelemetryBus::readHeapStatus(TimePoint now, double age) const { return read<VornHeapLiveStatus>(VornSuiteApp::vornHeap, now, age); }
std::optional<VornGaugeLiveStatus> VornSuiteTelemetryBus::readGaugeStatus(TimePoint now, double age) const { return read<VornGaugeLiveStatus>(VornSuiteApp::vornGauge, now, age); }
std::optional<VornReapLiveStatus> VornSuiteTelemetryBus::readReapStatus(TimePoint now, double age) const { return read<VornReapLiveStatus>(VornSuiteApp::vornReap, now, age); }
std::optional<VornFaderLiveStatus> VornSuiteTelemetryBus::readFaderStatus(TimePoint now, double age) const { return read<VornFaderLiveStatus>(VornSuiteApp::vornFader, now, age); }
std::optional<VornTuneLiveStatus> VornSuiteTelemetryBus::readTuneStatus(TimePoint now, double age) const { return read<VornTuneLiveStatus>(VornSuiteApp::vornTune, now, age); }
std::optional<VornCalmLiveStatus> VornSuiteTelemetryBus::readCalmStatus(TimePoint now, double age) const { return read<VornCalmLiveStatus>(VornSuiteApp::vornCalm, now, age); }
std::optional<VornAgendaLiveStatus> VornSuiteTelemetryBus::readAgendaStatus(TimePoint now, double age) const { return read<VornAgendaLiveStatus>(VornSuiteApp::vornAgenda, now, age); }

void VornSuiteTelemetryBus::clearStatus(VornSuiteApp app)
{
    if (hasSnapshot(app)) {
        VornSuiteSharedFolder::removeQuietly(snapshotPath(app));
    }
}

void VornSuiteTelemetryBus::publishLiveTile(const VornLiveActivityTile& tile, bool notifyPeers)
{
    // Encoding is kept apart from the write so that a tile that cannot be encoded is neither
    // written nor announced. This differs from publish, which signals its peers even then.
    std::string json;
    try {
        json = tile.encode();
    } catch (const std::exception&) {
        return; // the publisher's worker must not end on a tile it cannot encode
    }
    (void)VornSuiteSharedFolder::writePrivate(liveTilePath(tile.app), json);
    if (notifyPeers) {
        notifyUpdated();
    }
}

// There is no check by app as in clearStatus, since a tile may be published for any app. Peers are
// not signalled; they miss the tile at their next scan.
void VornSuiteTelemetryBus::clearLiveTile(VornSuiteApp app)
{
    VornSuiteSharedFolder::removeQuietly(liveTilePath(app));
}

std::vector<VornLiveActivityTile> VornSuiteTelemetryBus::readLiveTiles(TimePoint now, double maxAgeSeconds) const
{
    const auto folder = m_base / "LiveTiles";
    std::vector<VornLiveActivityTile> tiles;
    if (!VornSuiteSharedFolder::isTrustedFolder(folder, m_owner)) {
        return tiles;
    }
    std::error_code error;
    // names counts each entry visited, while looked counts only visible .json names, so hidden and
    // foreign files use up the first limit but not the second.
    std::size_t looked = 0;
    std::size_t names = 0;
    // A flooded folder costs a bounded amount of work, whatever its names.
    for (std::filesystem::directory_iterator it(folder, error), end;
         !error && it != end && names < maxTileNames; it.increment(error)) {
        ++names;
        const auto& path = it->path();
        const std::string name = path.filename().string();
        if (name.empty() || name.front() == '.' || lowercaseExtension(path) != ".json") {
            continue;
        }
        // The limit is tested before the file is opened: with 300 tile files, the 257th ends the
        // scan and 256 have been read.
        if (++looked > maxTileFiles) {
            break;
        }
        // A file that is refused, malformed or stale is passed over by itself, so it does not hide
        // the tiles that follow.
        const auto content = VornSuiteSharedFolder::readTrusted(path, maxTileBytes, m_owner);
        if (!content) {
            continue;
        }
        try {
            auto tile = VornLiveActivityTile::decode(*content);
            if (tile.isFresh(now, maxAgeSeconds)) {
                tiles.push_back(std::move(tile));
            }
        } catch (const VornSuiteRecordError&) {
        }
    }
    // The member is mutable and atomic, so const reads on several threads may store it; the last
    // scan to finish sets the value. A folder refused above leaves the earlier count in place.
    m_lastTileScanNames = names;
    // Equal tiles must compare false both ways, which lets the stable sort keep their listing
    // order. Priorities 5 at 10:00, 9 at 09:00 and 5 at 10:05 come out as 9, then 5 at 10:05, then
    // 5 at 10:00.
    std::stable_sort(tiles.begin(), tiles.end(), [](const auto& a, const auto& b) {
        if (a.priority != b.priority) {
            return a.priority > b.priority;
        }
        return a.timestamp > b.timestamp;
    });
    return tiles;
}

VornSuiteTelemetryBus::SparseDisks VornSuiteTelemetryBus::detectMountedVornHeapSparseDisks() const
{
    std::vector<std::filesystem::path> folders {m_sources.cacheDirectory / "VornHeap" / "Pools"};
    // The config can only add a folder. If it is absent, is not valid JSON or has no usable text
    // under the key, the scan goes on with the cache folder alone.
    if (const auto config = VornSuiteSharedFolder::readTrusted(m_sources.heapConfigFile, maxConfigBytes, m_owner)) {
        try {
            const auto object = VornSuiteRecordCoding::parseJson(*config);
            if (object.is_object()) {
                const auto it = object.find("customPoolDirectory");
                if (it != object.end() && it->is_string()) {
                    const std::string folder = trimmed(it->get<std::string>());
                    if (!folder.empty()) {
                        folders.emplace_back(folder);
                    }
                }
            }
        } catch (const VornJson::Error&) {
        }
    }
    SparseDisks disks;
    std::unordered_set<std::string> seen;
    for (const auto& folder : folders) {
        // The error_code forms keep a missing or unreadable pool folder from throwing; its loop
        // ends and the next folder is tried.
        std::error_code error;
        for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const auto& path = it->path();
            const std::string file = path.filename().string();
            if (file.empty() || file.front() == '.' || lowercaseExtension(path) != ".sparsebundle") {
                continue;
            }
            // The bundle's name without its extension is also the volume's name:
            // "Data.sparsebundle" is looked for at <volumes>/Data.
            const std::string name = path.stem().string();
            // The set spans both pool folders, because bundles of one name lead to the same volume
            // path and would add its size twice. The name is recorded before the volume is probed,
            // so a repeat is not probed again either.
            if (!seen.insert(name).second) {
                continue;
            }
            const auto volume = m_sources.volumesDirectory / name;
            struct statvfs info {};
            // A bundle with nothing at its volume path makes statvfs fail and is left out of the
            // figures.
            if (::statvfs(volume.c_str(), &info) != 0) {
                continue;
            }
            // Block counts are in units of f_frsize: 262144 blocks of 4096 bytes give 1073741824
            // bytes. The product is held to INT64_MAX before the cast, as a larger value would not
            // fit the signed type.
            const auto total = static_cast<std::int64_t>(std::min<unsigned long long>(
                static_cast<unsigned long long>(info.f_blocks) * info.f_frsize, INT64_MAX));
            // f_bavail counts the blocks open to ordinary users, so blocks reserved for root end
            // up in the used figure.
            const auto available = static_cast<std::int64_t>(std::min<unsigned long long>(
                static_cast<unsigned long long>(info.f_bavail) * info.f_frsize, INT64_MAX));
            if (total >= 1) {
                disks.count += 1;
                disks.capacityBytes = vornSaturatingAdd(disks.capacityBytes, total);
                // A total of 1000 with 400 available adds 600. The lower bound of 0 keeps a volume
                // that reports more available than its total from reducing the sum.
                disks.usedBytes = vornSaturatingAdd(disks.usedBytes, std::max<std::int64_t>(0, total - available));
                disks.names.push_back(name);
            }
        }
    }
    return disks;
}

VornVirtualMemorySummary VornSuiteTelemetryBus::readVirtualMemorySummary(TimePoint now) const
{
    // The kernel's figures are filled in first, so the summary has them even when no VornHeap
    // snapshot can be used.
    const auto kernel = VornKernelMemoryReading::read(m_sources.procDirectory);
    VornVirtualMemorySummary summary;
    summary.physicalTotalBytes = kernel.physicalTotalBytes;
    summary.physicalUsedBytes = kernel.physicalUsedBytes;
    summary.compressedBytes = kernel.compressedBytes;
    summary.swapTotalBytes = kernel.swapTotalBytes;
    summary.swapUsedBytes = kernel.swapUsedBytes;
    summary.swapEncrypted = kernel.swapEncrypted;
    summary.pressureLevel = kernel.pressureLevel;
    if (const auto heap = readHeapStatus(now, summarySnapshotMaxAgeSeconds)) {
        // A snapshot figure of 0 or below counts as not given: 0 against a kernel value of 8000
        // keeps 8000, while 7000 replaces it. Swap sizes take the larger of the two sources
        // instead, and the file count, encryption and pressure level are taken from the snapshot
        // as they are.
        const auto positiveOr = [](std::int64_t mine, std::int64_t fallback) { return mine > 0 ? mine : fallback; };
        summary.physicalTotalBytes = positiveOr(heap->physicalTotalBytes, kernel.physicalTotalBytes);
        summary.physicalUsedBytes = positiveOr(heap->physicalUsedBytes, kernel.physicalUsedBytes);
        summary.compressedBytes = positiveOr(heap->compressedBytes, kernel.compressedBytes);
        summary.swapTotalBytes = std::max(kernel.swapTotalBytes, heap->swapTotalBytes);
        summary.swapUsedBytes = std::max(kernel.swapUsedBytes, heap->swapUsedBytes);
        summary.swapFileCount = heap->swapFileCount;
        summary.swapEncrypted = heap->swapEncrypted;
        summary.pressureLevel = heap->pressureLevel;
        summary.isVornHeapRunning = true;
        // The cast assigns the VornVirtualExpansionFigures part in one go, so its fields need no
        // lines of their own here.
        static_cast<VornVirtualExpansionFigures&>(summary) = *heap;
        return summary;
    }
    // Only reached without a fresh snapshot. The disk scan then supplies the sparse disk figures,
    // and isVornHeapRunning is not set.
    const auto sparse = detectMountedVornHeapSparseDisks();
    summary.mountedSparseDiskCount = sparse.count;
    summary.sparseDiskVirtualBytes = sparse.capacityBytes;
    summary.sparseDiskActualBytes = sparse.usedBytes;
    summary.sparseDiskNames = sparse.names;
    return summary;
}

std::optional<VornSuiteNotifier::Token> VornSuiteTelemetryBus::observeTelemetryUpdates(std::function<void()> handler)
{
    if (!m_notifier) {
        return std::nullopt;
    }
    // The signal's text is dropped: the handler learns only that something changed and has to read
    // the records again itself.
    return m_notifier->observe(VornSuiteSignals::telemetryUpdated, [handler = std::move(handler)](const std::string&) { handler(); });
}

void VornSuiteTelemetryBus::postCalmDockHoverTarget(const std::optional<std::string>& target)
{
    if (m_notifier) {
        // An absent target travels as "none", which observeCalmDockHover turns back into an empty
        // optional.
        m_notifier->post(VornSuiteSignals::calmDockHover, target.value_or("none"));
    }
}

std::optional<VornSuiteNotifier::Token>
VornSuiteTelemetryBus::observeCalmDockHover(std::function<void(const std::optional<std::string>&)> handler)
{
    if (!m_notifier) {
        return std::nullopt;
    }
    return m_notifier->observe(VornSuiteSignals::calmDockHover, [handler = std::move(handler)](const std::string& argument) {
        // These two words must stay the same as the ones detectDockDropTarget returns, or a hover
        // over a renamed target would arrive as no target.
        handler(argument == "mini" || argument == "studio" ? std::optional<std::string>(argument) : std::nullopt);
    });
}

std::optional<std::string> VornSuiteTelemetryBus::detectDockDropTarget(const VornScreenRect& dragged,
                                                                       const std::optional<VornScreenRect>& mini,
                                                                       const std::optional<VornScreenRect>& studio)
{
    const auto qualifies = [&](const std::optional<VornScreenRect>& target) {
        // The negated comparisons also refuse a NaN size. Requiring more than 1 on each side keeps
        // the area that is divided by below above zero.
        if (!target || !(dragged.width > 1) || !(dragged.height > 1) || !(target->width > 1) || !(target->height > 1)) {
            return false;
        }
        const double midX = dragged.x + dragged.width / 2;
        const double midY = dragged.y + dragged.height / 2;
        // The edges count as inside, so a centre exactly on the border qualifies without the area
        // test.
        if (midX >= target->x && midX <= target->x + target->width && midY >= target->y &&
            midY <= target->y + target->height) {
            return true;
        }
        const double left = std::max(dragged.x, target->x);
        const double right = std::min(dragged.x + dragged.width, target->x + target->width);
        // bottom and top are just the smaller and larger y of the overlap, so the result is the
        // same whichever way the y axis points.
        const double bottom = std::max(dragged.y, target->y);
        const double top = std::min(dragged.y + dragged.height, target->y + target->height);
        // Frames apart on both axes give two negative extents, whose product would be a positive
        // area: -10 times -10 is 100. They have to be turned away before the multiplication.
        if (!(right > left) || !(top > bottom)) {
            return false;
        }
        // A 100 by 100 frame at 0,0 and a 200 by 100 target at 70,0 share 30 by 100, which is 0.30
        // of the frame and qualifies. With the target at 80,0 the share is 0.20 and does not.
        return (right - left) * (top - bottom) / (dragged.width * dragged.height) >= 0.22;
    };
    if (qualifies(mini)) {
        return "mini";
    }
    if (qualifies(studio)) {
        return "studio";
    }
    return std::nullopt;
}
