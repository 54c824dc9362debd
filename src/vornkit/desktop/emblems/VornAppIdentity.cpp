/*
 * Translates between the app cases, their stored strings and the looser names a process goes by.
 * Each case's number is its index into the string table, which ties the enum's order to the
 * table's. Loose names pass through resolve, which normalises them and tries the aliases before
 * the exact strings. The running app is found by collecting its names and taking the first that
 * resolves, while JSON uses the exact strings alone.
 */
#include "vornkit/desktop/emblems/VornAppIdentity.h"

#include <fstream>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>

#include "vornkit/json/VornJson.h"

namespace {

// Must follow the enum's order exactly, because lookups in both directions go by position. An
// extra string fails to compile, but a missing one leaves an empty entry at the end, which an
// empty name would then match.
constexpr std::array<std::string_view, VornAppIdentities::count> rawValues{
    "vornnote", "vornsheet", "vornslide", "vornmail", "vornday", "vorntask", "vorndocs", "vornclip", "vornfocus",
    "vornmind", "vornboard", "vornform", "vornscan", "vornsign", "vornwrite", "vornread", "vornbook", "vornchart",
    "ledgerly", "vorntime", "vorncontact", "vorntranslate", "vorncalc", "vorntype", "vorninvoice", "vorndict",
    "vornplan",
    "vornsnap", "vorntune", "vorncast", "vornplay", "vornphoto", "vorncrop", "vornscript", "vornrecord", "vornmic",
    "vorncolor", "vornpixel", "radiola", "vornmovie", "vorngif", "vornfont", "vornlens",
    "vornmonitor", "vornclean", "vorndisk", "vornbattery", "vornnet", "vornping", "vornvpn", "vornfire",
    "vornguard", "vornbackup", "vornsync", "vorncloud", "vornport", "vorndns", "vornlog", "thermic", "vornmemory",
    "vornlaunch", "vornshell", "vornquery", "vornapi", "vornkelo", "vornauth", "vorncert", "vornprivacy", "vornssh",
    "vorngit", "vornspeed", "switchyard", "vornwindow", "vornupdate", "lighthouse", "vornarchive",
};

// The name must be written in the form resolve produces, lower-case with no punctuation, or it can
// never match. Aliases are not accepted by fromRaw, and so not in JSON either.
struct Alias {
    std::string_view name;
    VornAppIdentity identity;
};

// Names the apps were also known by; none of them stands for this application.
constexpr std::array<Alias, 5> aliases{{
    {"vornterminal", VornAppIdentity::vornShell},
    {"vornterm", VornAppIdentity::vornShell},
    {"vorndatabase", VornAppIdentity::vornQuery},
    {"vornmusic", VornAppIdentity::vornTune},
    {"vornscreenshot", VornAppIdentity::vornSnap},
}};

std::array<VornAppIdentity, VornAppIdentities::count> makeAllCases() noexcept
{
    std::array<VornAppIdentity, VornAppIdentities::count> cases{};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Works because the enum starts at 0 and numbers its cases without gaps.
        cases[i] = static_cast<VornAppIdentity>(i);
    }
    return cases;
}

std::optional<std::string> nonEmpty(const QString& text)
{
    // Turns an unset Qt name into no value, so resolveFirst passes over it.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text.toStdString();
}

std::string kernelProcessName()
{
    // Linux keeps at most 15 bytes of the name here, so a longer one arrives cut. If the file
    // can't be read the name stays empty and resolves to nothing.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    return name;
}

} // namespace

namespace VornAppIdentities {

const std::array<VornAppIdentity, count>& allCases() noexcept
{
    static const auto cases = makeAllCases();
    return cases;
}

std::size_t caseIndex(VornAppIdentity identity) noexcept
{
    return static_cast<std::size_t>(identity);
}

std::string_view rawValue(VornAppIdentity identity) noexcept
{
    // The index is not checked, so the identity must be one of the declared cases.
    return rawValues[caseIndex(identity)];
}

std::optional<VornAppIdentity> fromRaw(std::string_view text) noexcept
{
    for (std::size_t i = 0; i < rawValues.size(); ++i) {
        if (rawValues[i] == text) {
            return static_cast<VornAppIdentity>(i);
        }
    }
    return std::nullopt;
}

std::optional<VornAppIdentity> resolve(std::string_view name)
{
    const QString whole = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    // Empty pieces are skipped, so a trailing dot does no harm. A name made only of dots has no
    // pieces; it is kept whole and then normalises to nothing. A file suffix would count as the
    // last piece: "VornNote.desktop" is looked up as "desktop".
    const QStringList pieces = whole.split(u'.', Qt::SkipEmptyParts);
    const QString kept = pieces.isEmpty() ? whole : pieces.last();

    QString normalised;
    for (const QChar c : kept.toLower()) {
        // For "suite.Vorn-Note" the kept piece "Vorn-Note" becomes "vornnote", which finds
        // vornNote. Marks are kept so that an accented name doesn't shrink to a plain one. The
        // test sees single UTF-16 units, so characters stored as surrogate pairs are dropped.
        if (c.isLetterOrNumber() || c.isMark()) {
            normalised.append(c);
        }
    }
    const std::string key = normalised.toStdString();
    for (const Alias& alias : aliases) {
        if (alias.name == key) {
            return alias.identity;
        }
    }
    return fromRaw(key);
}

std::optional<VornAppIdentity> resolveFirst(const VornAppIdentitySources& sources)
{
    for (const auto* source : {&sources.bundleIdentifier, &sources.displayName, &sources.bundleName}) {
        if (*source) {
            // A source that is present but names no known app doesn't end the search; the next one
            // is tried, and the process name comes last.
            if (const auto identity = resolve(**source)) {
                return identity;
            }
        }
    }
    return resolve(sources.processName);
}

VornAppIdentitySources currentSources()
{
    VornAppIdentitySources sources;
    // Without an application object the Qt names are left unset and the process name alone
    // decides.
    if (QCoreApplication::instance() != nullptr) {
        sources.bundleIdentifier = nonEmpty(QGuiApplication::desktopFileName());
        sources.displayName = nonEmpty(QGuiApplication::applicationDisplayName());
        sources.bundleName = nonEmpty(QCoreApplication::applicationName());
    }
    sources.processName = kernelProcessName();
    return sources;
}

std::optional<VornAppIdentity> current()
{
    return resolveFirst(currentSources());
}

} // namespace VornAppIdentities

void to_json(nlohmann::json& json, VornAppIdentity identity)
{
    json = std::string(VornAppIdentities::rawValue(identity));
}

void from_json(const nlohmann::json& json, VornAppIdentity& identity)
{
    // The output is assigned only after a successful match, so a failed read leaves the caller's
    // value as it was.
    const auto parsed = VornAppIdentities::fromRaw(VornJson::asString(json, "app"));
    if (!parsed) {
        throw VornJson::Error("app", "names no application of the suite");
    }
    identity = *parsed;
}
