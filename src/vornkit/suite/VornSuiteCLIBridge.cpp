/*
 * Runs suite commands through the target app's command-line tool and turns the outcome into a
 * result with a one-line summary. runCLI translates an envelope into arguments with invocation,
 * finds the binary with cliExecutable and passes both to runExecutable; runRawCLI takes ready
 * arguments and joins at the search step. runExecutable bounds the run by time and output size,
 * then lets extractSummary choose the text to show. An empty optional from the early steps means
 * that nothing was started, whereas a failed run still yields a result.
 */
#include "vornkit/suite/VornSuiteCLIBridge.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <system_error>

#include "vornkit/files/VornPaths.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/language/VornText.h"
#include "vornkit/process/VornBinaryLocator.h"
#include "vornkit/process/VornProcessCancellation.h"
#include "vornkit/process/VornProcessError.h"
#include "vornkit/process/VornProcessRunner.h"
#include "vornkit/process/VornProcessWatchdog.h"
#include "vornkit/suite/VornSuiteRecordCoding.h"
#include "vornkit/utilities/VornPlainText.h"

namespace VornSuiteCLIBridge {
namespace {

using Kind = VornSuiteCommandKind;
using Text = std::optional<std::string>;

std::string trimmed(std::string_view text)
{
    return std::string(VornPlainText::trimASCIIWhitespace(text));
}

// Folds missing, empty and whitespace-only text into one empty state, so a value that is present
// has at least one character. parsePathAndSQL relies on this when it reads front().
Text present(const Text& text)
{
    if (!text) {
        return std::nullopt;
    }
    std::string t = trimmed(*text);
    return t.empty() ? Text() : Text(std::move(t));
}

// A value that would read as an option of the tool: refused rather than passed.
bool looksLikeOption(const std::string& operand)
{
    return !operand.empty() && operand.front() == '-';
}

// Only the strings listed in operands are checked, since the arguments also hold intended options
// such as "--json". The pointers must refer to the caller's own strings, not to elements of
// arguments, because that vector is a separate parameter that gets moved into the result.
std::optional<VornSuiteCLIInvocation> make(VornSuiteApp app, std::vector<std::string> arguments,
                                           std::initializer_list<const std::string*> operands)
{
    for (const std::string* operand : operands) {
        if (looksLikeOption(*operand)) {
            return std::nullopt;
        }
    }
    return VornSuiteCLIInvocation {app, std::move(arguments)};
}

bool isExecutableFile(const std::filesystem::path& path)
{
    struct stat info {};
    // The regular-file test is needed because directories usually carry the execute bit as well.
    // stat follows symbolic links, so a link to an executable counts.
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

double clampTimeout(double seconds)
{
    // NaN fails every comparison and needs its own test. Infinity passes this check and is cut to
    // the maximum below, so the later conversion to milliseconds gets a finite number.
    if (std::isnan(seconds) || seconds < minimumTimeoutSeconds) {
        return minimumTimeoutSeconds;
    }
    return std::min(seconds, maximumTimeoutSeconds);
}

// A type of its own lets runExecutable tell its output limit apart from errors raised by the
// process runner.
struct OutputFlood : std::runtime_error {
    OutputFlood() : std::runtime_error("output limit") {}
};

// Splits at every line break the summary rule knows: LF, VT, FF, CR, CRLF, U+0085, U+2028, U+2029.
std::vector<std::string_view> lines(std::string_view text)
{
    // The returned views point into text, which has to outlive them. Empty lines are dropped:
    // "a\r\n\nb" gives "a" and "b".
    std::vector<std::string_view> out;
    std::size_t start = 0;
    std::size_t i = 0;
    // Ends the current line at i, then moves both i and start past a break of the given number of
    // bytes.
    const auto cut = [&](std::size_t length) {
        if (i > start) {
            out.push_back(text.substr(start, i - start));
        }
        i += length;
        start = i;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Tested before the single characters so that CRLF is consumed as one break of two bytes.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            cut(2);
        } else if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            // These breaks are one byte long; the ones below are the UTF-8 forms of U+0085 (two
            // bytes) and of U+2028 and U+2029 (three bytes). The length checks in front keep a
            // sequence cut off at the end of the text from being read past it.
            cut(1);
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
            cut(2);
        } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            cut(3);
        } else {
            ++i;
        }
    }
    // Keeps the last line when the text does not end in a break.
    if (start < text.size()) {
        out.push_back(text.substr(start));
    }
    return out;
}

} // namespace

std::optional<std::filesystem::path> cliExecutable(VornSuiteApp app,
                                                   std::span<const std::filesystem::path> extraSearchDirectories)
{
    const auto names = VornSuiteApps::cliBinaryNames(app);
    // Folder order outranks name order here: a plain-named binary in the first folder is chosen
    // before a "-cli" one in the second. The caller's folders come before the user's local bin
    // folder, and the general locator is asked last.
    for (const auto& folder : extraSearchDirectories) {
        for (const auto& name : names) {
            if (isExecutableFile(folder / name)) {
                return folder / name;
            }
        }
    }
    const auto localBin = VornPaths::homeDirectory() / ".local" / "bin";
    for (const auto& name : names) {
        if (isExecutableFile(localBin / name)) {
            return localBin / name;
        }
    }
    for (const auto& name : names) {
        if (auto found = VornBinaryLocator::locate(name)) {
            return found;
        }
    }
    return std::nullopt;
}

bool isCLIAvailable(VornSuiteApp app)
{
    return cliExecutable(app, {}).has_value();
}

std::string dataChangedNotificationName(VornSuiteApp app)
{
    return "com.zarquelon.suite.datachanged." + VornSuiteApps::lowercaseName(app);
}

bool postDataChanged(VornSuiteNotifier& notifier, VornSuiteApp app)
{
    // Sends the raw value with its capitals, unlike dataChangedNotificationName, which ends in the
    // lower-case name.
    return notifier.post(VornSuiteSignals::dataChanged, std::string(VornSuiteApps::rawValue(app)));
}

// Reduces free text to exactly "on", "off" or "toggle". " Enabled " becomes "on", and a missing or
// unknown word becomes "toggle". As no result can start with a dash, invocation passes it on
// without listing it as an operand.
std::string normalizeToggleAction(const std::optional<std::string>& payload)
{
    const Text value = present(payload);
    if (!value) {
        return "toggle";
    }
    std::string lower = *value;
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const char* word : {"on", "enable", "enabled", "true", "1"}) {
        if (lower == word) {
            return "on";
        }
    }
    for (const char* word : {"off", "disable", "disabled", "false", "0"}) {
        if (lower == word) {
            return "off";
        }
    }
    return "toggle";
}

// Accepts three forms, tried in this order: a JSON object, "path::sql", and plain SQL with the
// path in targetName. A form that lacks either half falls through to the next, and nothing is
// returned when none fits.
std::optional<std::pair<std::string, std::string>> parsePathAndSQL(const std::optional<std::string>& payload,
                                                                   const std::optional<std::string>& targetName)
{
    const Text text = present(payload);
    const Text name = present(targetName);
    if (!text) {
        return std::nullopt;
    }
    if (text->front() == '{') {
        // Text that starts with a brace but is not valid JSON is no error here; the parse
        // exception is swallowed and the other forms are tried. {"file": "a.db", "query": "SELECT
        // 1"} gives "a.db" and "SELECT 1".
        try {
            const auto object = VornSuiteRecordCoding::parseJson(*text);
            if (object.is_object()) {
                const auto pick = [&](const char* first, const char* second) -> std::string {
                    for (const char* key : {first, second}) {
                        const auto it = object.find(key);
                        // The first key holding a string decides, even if that string is blank;
                        // the second key is consulted only when the first is missing or has
                        // another type.
                        if (it != object.end() && it->is_string()) {
                            return trimmed(it->get<std::string>());
                        }
                    }
                    return {};
                };
                std::string path = pick("path", "file");
                std::string sql = pick("sql", "query");
                if (!path.empty() && !sql.empty()) {
                    return std::pair {std::move(path), std::move(sql)};
                }
            }
        } catch (const VornJson::Error&) {
        }
    }
    // Splits at the first "::", so later ones stay in the SQL: "a.db :: SELECT 1::int" gives
    // "a.db" and "SELECT 1::int".
    if (const auto separator = text->find("::"); separator != std::string::npos) {
        std::string path = trimmed(std::string_view(*text).substr(0, separator));
        std::string sql = trimmed(std::string_view(*text).substr(separator + 2));
        if (!path.empty() && !sql.empty()) {
            return std::pair {std::move(path), std::move(sql)};
        }
    }
    if (name) {
        return std::pair {*name, *text};
    }
    return std::nullopt;
}

// Maps a command kind to the argument list of the owning app's tool. An empty result means that
// the kind has no tool form, that a required value is missing, or that make refused an operand.
std::optional<VornSuiteCLIInvocation> invocation(const VornSuiteCommandEnvelope& envelope)
{
    const Text payload = present(envelope.payload);
    const Text name = present(envelope.targetName);
    const VornSuiteApp app = VornSuiteCommandKinds::owningApp(envelope.kind);
    const auto pid = envelope.targetPID;
    switch (envelope.kind) {
    case Kind::reapKillProcess: {
        // Pid 1 is the init process, and for the system's kill call 0 and negative numbers address
        // groups of processes, so the smallest accepted target is 2.
        if (!pid || *pid < 2) {
            return std::nullopt;
        }
        std::vector<std::string> args {"kill", std::to_string(*pid)};
        if (name) {
            args.insert(args.end(), {"--name", *name});
            return make(app, std::move(args), {&*name});
        }
        return make(app, std::move(args), {});
    }
    case Kind::reapTerminateProcess: {
        // A usable pid takes precedence. Otherwise the target name is used, and the payload only
        // when there is no name.
        if (pid && *pid >= 2) {
            return make(app, {"terminate", std::to_string(*pid), "--json"}, {});
        }
        const Text operand = name ? name : payload;
        if (!operand) {
            return std::nullopt;
        }
        return make(app, {"terminate", *operand, "--json"}, {&*operand});
    }
    case Kind::reapListFrozen:
        return make(app, {"frozen", "--json"}, {});
    case Kind::heapOptimize:
        return make(app, {"optimize", "--mode", "balanced", "--json"}, {});
    case Kind::calmToggleTimer:
        return make(app, {"timer", normalizeToggleAction(payload), "--json"}, {});
    case Kind::faderToggleMute:
        return make(app, {"mute", normalizeToggleAction(payload), "--json"}, {});
    case Kind::agendaAddTask:
        if (!payload) {
            return std::nullopt;
        }
        return make(app, {"add", *payload, "--json"}, {&*payload});
    case Kind::queryRunSQL: {
        // Takes the untrimmed envelope fields because parsePathAndSQL does its own trimming.
        const auto pair = parsePathAndSQL(envelope.payload, envelope.targetName);
        if (!pair) {
            return std::nullopt;
        }
        // Both halves are checked as operands, so SQL that opens with a "--" comment is refused as
        // well.
        return make(app, {"query", pair->first, pair->second, "--json"}, {&pair->first, &pair->second});
    }
    case Kind::sweepClean: {
        // A missing or blank payload means "all". This call does not ask for JSON, so its summary
        // usually comes from the first line of plain output.
        const std::string operand = payload.value_or("all");
        return make(app, {"clean", operand}, {&operand});
    }
    // The kinds without a tool form are listed one by one instead of under a default label, which
    // lets the compiler warn when a new enumerator is not handled.
    case Kind::heapOpenDashboard:
    case Kind::gaugeShowHUD:
    case Kind::shellOpenSSH:
    case Kind::tuneShowMiniPlayer:
    case Kind::queryOpenConnection:
    case Kind::keloLockVault:
    case Kind::keloUnlockVault:
    case Kind::keloQuickSearch:
    case Kind::keloCopyTOTP:
    case Kind::keloInjectEnv:
    // The status widgets' kinds have no tool form: they reach a running sibling through its slot.
    case Kind::heapSmartOffload:
    case Kind::heapThawAll:
    case Kind::heapOpenDiskLab:
    case Kind::reapAllFrozen:
    case Kind::reapOpenCrosshair:
    case Kind::reapToggleQuickHUD:
    case Kind::reapOpenAnalytics24h:
    case Kind::gaugeToggleHUD:
    case Kind::gaugeOpenThermalsPower:
        return std::nullopt;
    }
    // Reached only if kind holds a number that matches no enumerator.
    return std::nullopt;
}

std::optional<VornSuiteCommandResult> runCLI(const VornSuiteCommandEnvelope& envelope,
                                             std::span<const std::filesystem::path> extraSearchDirectories,
                                             double timeoutSeconds)
{
    const auto call = invocation(envelope);
    // Returning nothing here or below tells the caller that no process was started, so it can
    // choose another way to deliver the command.
    if (!call) {
        return std::nullopt;
    }
    const auto tool = cliExecutable(call->targetApp, extraSearchDirectories);
    if (!tool) {
        return std::nullopt;
    }
    return runExecutable(*tool, call->arguments, timeoutSeconds);
}

VornSuiteCommandResult runRawCLI(VornSuiteApp app, const std::vector<std::string>& arguments,
                                 std::span<const std::filesystem::path> extraSearchDirectories, double timeoutSeconds)
{
    const auto tool = cliExecutable(app, extraSearchDirectories);
    if (!tool) {
        const std::string raw(VornSuiteApps::rawValue(app));
        // 127 is the code shells use for a command that was not found. Unlike runCLI, this
        // function always returns a result, so a missing tool has to be expressed as a failed one.
        return {false, 127, "", raw + " CLI binary not found.", VornSuiteCommandTransport::unavailable(),
                vornText(raw + " CLI is not installed.", raw + " CLI aracı kurulu değil.")};
    }
    return runExecutable(*tool, arguments, timeoutSeconds);
}

VornSuiteCommandResult runExecutable(const std::filesystem::path& executable, const std::vector<std::string>& arguments,
                                     double timeoutSeconds)
{
    const std::string binaryName = executable.filename().string();
    // The watchdog and the request share this object, which is how a timeout reaches the running
    // process.
    auto cancellation = std::make_shared<VornProcessCancellation>();
    // The limit is clamped before the cast, as converting NaN or a huge number to whole
    // milliseconds would be undefined. 2.5 seconds becomes 2500 ms, if within the limits.
    VornProcessWatchdog watchdog(cancellation, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::duration<double>(clampTimeout(timeoutSeconds))));
    const auto stopWatchdog = [&watchdog] { watchdog.stop(); };

    VornProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.captureFullStdout = true;
    request.cancellation = cancellation;
    // A tool that leaves a background process behind has still finished once it exits.
    request.outputGraceAfterExit = outputGraceAfterExit;
    std::size_t seen = 0;
    // Counts the bytes of both streams together, since the stream argument is ignored. Exactly
    // maxOutputBytes is still accepted; the first chunk that goes beyond it throws, and the
    // handler below turns that into a failed result.
    request.onOutput = [&seen](VornOutputStream, std::string_view text) {
        seen += text.size();
        if (seen > maxOutputBytes) {
            throw OutputFlood();
        }
    };

    // Used when there is no exit code to report: the code is -1, and the same text serves as error
    // output and as summary.
    const auto failure = [&](std::string text) {
        return VornSuiteCommandResult {false, -1, "", text, VornSuiteCommandTransport::cli(binaryName), text};
    };
    try {
        const VornProcessResult run = VornProcessRunner::run(request);
        stopWatchdog();
        const std::string out = trimmed(run.stdoutString());
        const std::string err = trimmed(run.stderrString());
        // out and err must be copied here, not moved: the braces are evaluated from left to right,
        // so extractSummary would otherwise read strings that had already been emptied.
        return {run.exitCode == 0, run.exitCode, out, err, VornSuiteCommandTransport::cli(binaryName),
                extractSummary(out, err, binaryName, run.exitCode)};
    } catch (const OutputFlood&) {
        stopWatchdog();
        return failure(vornText(binaryName + " produced too much output and was stopped.",
                                binaryName + " çok fazla çıktı üretti ve durduruldu."));
    } catch (const VornProcessError& e) {
        stopWatchdog();
        return failure(e.description());
    } catch (const std::system_error& e) {
        stopWatchdog();
        return failure(e.what());
    }
}

// Picks the most telling line in steps: a text field of a JSON object, the size of a JSON array,
// the first non-blank line of output, and finally a sentence built from the exit code.
std::string extractSummary(std::string_view stdoutText, std::string_view stderrText, std::string_view binaryName,
                           std::int32_t exitCode)
{
    try {
        const auto value = VornSuiteRecordCoding::parseJson(stdoutText);
        if (value.is_object()) {
            for (const char* key : {"summary", "message", "error"}) {
                const auto it = value.find(key);
                // Empty strings are passed over, so {"summary": "", "message": "Done"} gives
                // "Done".
                if (it != value.end() && it->is_string() && !it->get<std::string>().empty()) {
                    return it->get<std::string>();
                }
            }
        } else if (value.is_array()) {
            // An array of three elements printed by "vornkelo-cli" gives "vornkelo-cli: 3
            // item(s)".
            return std::string(binaryName) + ": " + std::to_string(value.size()) + " item(s)";
        }
    } catch (const VornJson::Error&) {
    }
    // Error output is preferred only for a failed run that wrote some; a successful run with
    // warnings is still summarized from its standard output.
    const std::string_view source = exitCode != 0 && !stderrText.empty() ? stderrText : stdoutText;
    for (const std::string_view line : lines(source)) {
        // Lines made up only of spaces and tabs are skipped, so the summary does not come out
        // empty because of leading blank lines.
        const bool blank = line.find_first_not_of(" \t") == std::string_view::npos;
        if (!blank) {
            return trimmed(line);
        }
    }
    if (exitCode != 0) {
        return std::string(binaryName) + " exited with code " + std::to_string(exitCode) + ".";
    }
    return std::string(binaryName) + " completed.";
}

} // namespace VornSuiteCLIBridge
