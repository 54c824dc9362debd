/*
 * Derives the names by which a suite app is known from one table holding its raw value and symbol.
 * The lower-case name, bundle identifier, bus name, desktop entry name and tool names are all
 * computed from the raw value, so changing that value changes them together. The table is indexed
 * by the enum value, which makes its order part of the contract.
 */
#include "vornkit/suite/VornSuiteApp.h"

#include <algorithm>
#include <cctype>

#include "vornkit/core/VornEnumFromRaw.h"

namespace VornSuiteApps {
namespace {

struct Row {
    VornSuiteApp app;
    // Both views point at string literals, which live as long as the program, so rawValue and
    // symbolName can return them without copying.
    std::string_view raw;
    std::string_view symbol;
};

// The rows must stand in the declaration order of VornSuiteApp, because rowOf uses the enum value
// as the index; a swapped pair would give two apps each other's names. A surplus row does not
// compile, but a missing one leaves a zeroed last row with empty texts, so enum, count and table
// have to change together.
constexpr std::array<Row, count> rows {{
    {VornSuiteApp::vornReap, "VornReap", "xmark.octagon.fill"},
    {VornSuiteApp::vornHeap, "VornHeap", "memorychip.fill"},
    {VornSuiteApp::vornGauge, "VornGauge", "waveform.path.ecg"},
    {VornSuiteApp::vornLens, "VornLens", "ruler"},
    {VornSuiteApp::vornClip, "VornClip", "doc.on.clipboard"},
    {VornSuiteApp::vornShot, "VornShot", "camera.viewfinder"},
    {VornSuiteApp::vornCalm, "VornCalm", "timer"},
    {VornSuiteApp::vornAgenda, "VornAgenda", "checklist.checked"},
    {VornSuiteApp::vornNote, "VornNote", "note.text"},
    {VornSuiteApp::vornDock, "VornDock", "dock.rectangle"},
    {VornSuiteApp::vornPort, "VornPort", "network"},
    {VornSuiteApp::vornDrive, "VornDrive", "externaldrive.fill"},
    {VornSuiteApp::vornSweep, "VornSweep", "trash.circle.fill"},
    {VornSuiteApp::vornGlyph, "VornGlyph", "textformat"},
    {VornSuiteApp::vornPixel, "VornPixel", "paintpalette.fill"},
    {VornSuiteApp::vornBolt, "VornBolt", "bolt.fill"},
    {VornSuiteApp::vornWatt, "VornWatt", "battery.100.bolt"},
    {VornSuiteApp::vornFetch, "VornFetch", "arrow.down.circle.fill"},
    {VornSuiteApp::vornSync, "VornSync", "arrow.triangle.2.circlepath"},
    {VornSuiteApp::vornShell, "VornShell", "terminal.fill"},
    {VornSuiteApp::vornCode, "VornCode", "chevron.left.forwardslash.chevron.right"},
    {VornSuiteApp::vornPatch, "VornPatch", "bandage.fill"},
    {VornSuiteApp::vornRiver, "VornRiver", "point.3.connected.trianglepath.dotted"},
    {VornSuiteApp::vornMail, "VornMail", "envelope.fill"},
    {VornSuiteApp::vornChat, "VornChat", "bubble.left.and.bubble.right.fill"},
    {VornSuiteApp::vornFeed, "VornFeed", "dot.radiowaves.left.and.right"},
    {VornSuiteApp::vornFrame, "VornFrame", "rectangle.split.3x3"},
    {VornSuiteApp::vornCast, "VornCast", "play.tv.fill"},
    {VornSuiteApp::vornTune, "VornTune", "music.note.list"},
    {VornSuiteApp::vornVoice, "VornVoice", "mic.fill"},
    {VornSuiteApp::vornFader, "VornFader", "slider.horizontal.3"},
    {VornSuiteApp::vornSage, "VornSage", "brain.head.profile"},
    {VornSuiteApp::vornScribe, "VornScribe", "pencil.and.outline"},
    {VornSuiteApp::vornQuery, "VornQuery", "cylinder.split.1x2.fill"},
    {VornSuiteApp::vornVault, "VornVault", "archivebox.fill"},
    {VornSuiteApp::vornKelo, "VornKelo", "key.viewfinder"},
    {VornSuiteApp::vornGuard, "VornGuard", "shield.lefthalf.filled"},
    {VornSuiteApp::vornProxy, "VornProxy", "network.badge.shield.half.filled"},
    {VornSuiteApp::vornCloud, "VornCloud", "icloud.fill"},
    {VornSuiteApp::vornPack, "VornPack", "shippingbox.fill"},
    {VornSuiteApp::vornHue, "VornHue", "drop.fill"},
    {VornSuiteApp::vornSpace, "VornSpace", "square.grid.3x3.fill"},
    {VornSuiteApp::vornWindow, "VornWindow", "macwindow"},
    {VornSuiteApp::vornKeys, "VornKeys", "keyboard"},
    {VornSuiteApp::vornSnap, "VornSnap", "rectangle.inset.filled"},
    {VornSuiteApp::vornBeam, "VornBeam", "wifi"},
    {VornSuiteApp::vornPulse, "VornPulse", "heart.text.square.fill"},
    {VornSuiteApp::vornAtlas, "VornAtlas", "map.fill"},
    {VornSuiteApp::vornOrbit, "VornOrbit", "globe"},
}};

const Row& rowOf(VornSuiteApp app)
{
    // A value cast from a number outside 0 to 48 makes at() throw std::out_of_range instead of
    // reading past the table.
    return rows.at(static_cast<std::size_t>(app));
}

std::string lower(std::string_view text)
{
    std::string out(text);
    // The characters are taken as unsigned because std::tolower is undefined for negative values
    // other than EOF, which a signed char can produce.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

} // namespace

const std::array<VornSuiteApp, count>& all()
{
    // Filled once on the first call. Initialization of a local static is thread-safe, and the
    // returned reference stays valid for the rest of the program.
    static const std::array<VornSuiteApp, count> apps = [] {
        std::array<VornSuiteApp, count> list {};
        for (std::size_t i = 0; i < count; ++i) {
            list[i] = rows[i].app;
        }
        return list;
    }();
    return apps;
}

std::string_view rawValue(VornSuiteApp app)
{
    return rowOf(app).raw;
}

std::optional<VornSuiteApp> fromRaw(std::string_view raw)
{
    return vornEnumFromRaw<VornSuiteApp>(all(), raw, [](VornSuiteApp app) { return rawValue(app); });
}

std::string lowercaseName(VornSuiteApp app)
{
    return lower(rawValue(app));
}

std::string bundleIdentifier(VornSuiteApp app)
{
    // Lower case here, but busName keeps the capitals: one ends in "vornkelo", the other in
    // "VornKelo". The two are not interchangeable where case counts.
    return "com.zarquelon." + lowercaseName(app);
}

std::string busName(VornSuiteApp app)
{
    return "com.zarquelon." + std::string(rawValue(app));
}

std::string desktopEntryName(VornSuiteApp app)
{
    return bundleIdentifier(app) + ".desktop";
}

std::string_view symbolName(VornSuiteApp app)
{
    return rowOf(app).symbol;
}

std::vector<std::string> cliBinaryNames(VornSuiteApp app)
{
    const std::string name = lowercaseName(app);
    // The order is a preference: a caller that tries the names in turn finds the "-cli" tool
    // before a binary with the plain name.
    return {name + "-cli", name};
}

} // namespace VornSuiteApps
