#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

// The view model first: Qt's `emit` keyword must not reach the framework's log sink header. The delegate's header
// (with what it holds) gives the application's key rounds and backups; nothing of it runs here.
#include "BenchClocks.h"
#include "BenchFolderRenameWatch.h"
#include "BenchScreenRepaints.h"
#include "BenchSources.h"
#include "BenchStudioSession.h"
#include "BenchVaultItems.h"
#include "BenchVirtualXServer.h"
#include "BenchXInput.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/app/KeloStudioWindowController.h"
#include "kelo/app/app/KeloSystemEvents.h"
#include "kelo/app/app/VornKeloAppDelegate.h"
#include "kelo/core/services/VaultStore.h"
#include "vornkit/hotkeys/VornGlobalHotkeyManager.h"

extern char** environ;

// The real program, VornKelo of this build tree, in a process of its own on a virtual X server of its own, with a
// temporary home holding the same 10,000-item vault the studio benchmark opens. It is driven as a user drives it,
// through xdotool and XTEST: the master password typed and Return pressed, keys typed into the search field after a
// pause, an item edited in the editor sheet and its Save button clicked. Each timed key and click is sent from here,
// and its figures start when it goes out to the X server. Everything is measured from outside: the GUI
// thread's CPU time (the main thread's run time in /proc), the whole process's, and the wall time, each from the
// action until no thread of the process has run for `quietMs`; for a save, when its file replaced the old one
// (inotify on the vault's folder) and when the X server last drew on the screen (its DAMAGE reports): what the user
// waits for. Each figure stands beside the studio benchmark's counter of the same path.
namespace {

namespace fs = std::filesystem;

using BenchClocks::wallMilliseconds;

using BenchStudioSession::masterPassword;
using BenchStudioSession::median;
using BenchStudioSession::typedNote;
using BenchStudioSession::typedQuery;
constexpr const char* programPath = VORNKELO_PROGRAM;
// The application is idle once none of its threads has run for this long: longer than any gap inside one
// action's work (a save's disk wait is covered by waiting for the file), short beside the timers that run
// whatever the user does (the text cursor's blink, the list's one-second ticker, the one-time code's countdown),
// so that one rarely falls inside a figure.
constexpr double quietMs = 100;
// As the studio benchmark: long enough for the list's one-second ticker to fire and for caches to cool.
constexpr double idlePauseMs = 1'600;
// The user's hand moving from the edited field to the Save button.
constexpr double beforeSaveClickMs = 400;
constexpr int firstUnlockSamples = 3;
constexpr int pausedKeys = 3;
constexpr int saves = 5;
constexpr int unlocksAgain = 3;
// Places in the editor sheet, from its bottom right corner: the Save button, the footer's last control; and the
// note's field, the form's last, once the form is scrolled to its end.
constexpr int saveButtonInsetX = 60;
constexpr int saveButtonInsetY = 30;
constexpr int noteInsetY = 150;

void sleepMilliseconds(double milliseconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(milliseconds));
}

// utime + stime of a /proc stat file, in milliseconds (clock ticks: coarse).
std::optional<double> statCPUMilliseconds(const std::string& path)
{
    std::ifstream in(path);
    std::string text;
    if (!std::getline(in, text))
        return std::nullopt;
    // The command name may hold spaces and parentheses; the fields follow the last ')'.
    const std::size_t end = text.rfind(')');
    if (end == std::string::npos)
        return std::nullopt;
    std::istringstream fields(text.substr(end + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3..13 come first; utime and stime are fields 14 and 15.
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14)
            utime = std::stoull(field);
        if (index == 15)
            stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) * 1e3 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The run time of the process's main thread, its GUI thread: the scheduler's nanoseconds when the kernel keeps
// them (the same clock as the thread's own CPU clock), else the stat file's ticks.
double guiThreadCPUMilliseconds(pid_t pid)
{
    const std::string task = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid);
    std::ifstream schedstat(task + "/schedstat");
    unsigned long long nanoseconds = 0;
    if (schedstat >> nanoseconds && nanoseconds > 0)
        return static_cast<double>(nanoseconds) / 1e6;
    return statCPUMilliseconds(task + "/stat").value_or(0);
}

// All threads of the process.
double processCPUMilliseconds(pid_t pid)
{
    clockid_t clock {};
    timespec now {};
    if (::clock_getcpuclockid(pid, &clock) == 0 && ::clock_gettime(clock, &now) == 0)
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return statCPUMilliseconds("/proc/" + std::to_string(pid) + "/stat").value_or(0);
}

// The X server and the applications running now: a run stopped by a signal ends them too, not only a run that
// ends normally (where their owners' destructors do).
std::array<std::atomic<pid_t>, 4> runningChildren {};

void endChildrenOnSignal(int signal)
{
    for (std::atomic<pid_t>& child : runningChildren) {
        const pid_t pid = child.load();
        if (pid > 0)
            ::kill(pid, SIGKILL);
    }
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

void keepChild(pid_t pid)
{
    static const bool handled = [] {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::signal(signal, endChildrenOnSignal);
        return true;
    }();
    (void)handled;
    for (std::atomic<pid_t>& child : runningChildren) {
        pid_t empty = 0;
        if (pid <= 0)
            return;
        if (child.compare_exchange_strong(empty, pid))
            return;
    }
}

void forgetChild(pid_t pid)
{
    for (std::atomic<pid_t>& child : runningChildren) {
        pid_t kept = pid;
        child.compare_exchange_strong(kept, 0);
    }
}

// A program started with `environment` (xdotool found on PATH); standard output to `outputFd` or /dev/null,
// standard error to `errorLog` or /dev/null; standard input reads `input` (a text to type never goes into an
// argument vector), else /dev/null.
pid_t spawn(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
            const std::string& errorLog = {}, std::string_view input = {}, int outputFd = -1)
{
    int inputPipe[2] = {-1, -1};
    if (!input.empty() && ::pipe2(inputPipe, O_CLOEXEC) != 0)
        return -1;
    std::vector<std::string> argumentCopies = arguments;
    std::vector<std::string> variableCopies = environment;
    std::vector<char*> argv;
    for (std::string& argument : argumentCopies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& variable : variableCopies)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, inputPipe[0], STDIN_FILENO);
    if (outputFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (errorLog.empty())
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorLog.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0600);
    pid_t child = -1;
    if (::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        child = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (!input.empty()) {
        ::close(inputPipe[0]);
        // Far below a pipe's buffer: written whole without waiting for the reader.
        if (child > 0 && ::write(inputPipe[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            child = -1;
        }
        ::close(inputPipe[1]);
    }
    return child;
}

bool runToEnd(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
              std::string_view input = {})
{
    const pid_t child = spawn(arguments, environment, {}, input);
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What standard output a short program printed (xdotool's answers).
std::optional<std::string> output(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    char pattern[] = "/tmp/vornkelo-real-bench-out-XXXXXX";
    const int fd = ::mkostemp(pattern, O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const pid_t child = spawn(arguments, environment, {}, {}, fd);
    int status = -1;
    const bool ran =
        child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    ::close(fd);
    std::ifstream in(pattern);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(pattern);
    if (!ran)
        return std::nullopt;
    return text;
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0)
            return true;
    }
    return false;
}

// The virtual X server the application runs on, stopped when the program ends, after the application.
class XServer {
public:
    XServer() { keepChild(m_server.pid()); }
    ~XServer() { forgetChild(m_server.pid()); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    const std::string& display() const { return m_server.display(); }

private:
    BenchVirtualXServer m_server;
};

XServer& xServer()
{
    static XServer server;
    return server;
}

// Why the run cannot happen here, or nothing.
std::optional<std::string> missingTools()
{
    if (!onPath("Xvfb") || !onPath("xdotool"))
        return "Xvfb or xdotool is missing (scripts/install-deps installs both)";
    if (::access(programPath, X_OK) != 0)
        return std::string("the program is missing: ") + programPath;
    if (xServer().display().empty())
        return "the virtual X server did not start";
    return std::nullopt;
}

// The vault file every session starts from, written once and removed when the program ends.
class VaultTemplate {
public:
    VaultTemplate()
    {
        char pattern[] = "/tmp/vornkelo-real-bench-vault-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_folder = pattern;
        const fs::path vault = m_folder / std::string(VaultStore::defaultVaultFileName);
        if (BenchStudioSession::writeVault(vault, "bench_RealApplication"))
            m_file = vault;
    }
    ~VaultTemplate()
    {
        std::error_code ignored;
        if (!m_folder.empty())
            fs::remove_all(m_folder, ignored);
    }
    VaultTemplate(const VaultTemplate&) = delete;
    VaultTemplate& operator=(const VaultTemplate&) = delete;

    // Empty when it could not be written.
    const fs::path& file() const { return m_file; }

private:
    fs::path m_folder;
    fs::path m_file;
};

const fs::path& vaultTemplate()
{
    static const VaultTemplate vault;
    return vault.file();
}

// What one action cost, from the moment it was sent until the process was quiet again.
struct ActionFigures {
    double gui = 0;
    double cpu = 0;
    double wall = 0;
    // For a save: from the action until the file was replaced.
    double fileWall = -1;
    // From the action until the last drawing on the screen before the process was quiet; negative when none.
    double repaintWall = -1;
    bool complete = false;
};

// The application started on the lock screen, in a temporary home with the bench vault as its default vault.
class RealApplication {
public:
    struct Geometry {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    RealApplication()
    {
        char pattern[] = "/tmp/vornkelo-real-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr)
            return;
        m_home = pattern;
        const fs::path data = m_home / "data";
        const fs::path runtime = m_home / "runtime";
        m_vault = data / "ZarquelOn" / "VornKelo" / std::string(VaultStore::defaultVaultFileName);
        m_log = m_vault.parent_path() / "logs" / "vornkelo.log";
        std::error_code failed;
        fs::create_directories(m_vault.parent_path(), failed);
        fs::create_directories(runtime, failed);
        fs::permissions(runtime, fs::perms::owner_all, failed);
        if (failed || vaultTemplate().empty() || !fs::copy_file(vaultTemplate(), m_vault, failed))
            return;
        m_xEnvironment = {"DISPLAY=" + xServer().display()};
        if (const char* path = std::getenv("PATH"))
            m_xEnvironment.push_back(std::string("PATH=") + path);
        std::vector<std::string> environment = m_xEnvironment;
        // Its own home; no session bus, so no keyring, no suite signals and no single-instance hand-over.
        environment.push_back("HOME=" + m_home.string());
        environment.push_back("XDG_DATA_HOME=" + data.string());
        environment.push_back("XDG_CONFIG_HOME=" + (m_home / "config").string());
        environment.push_back("XDG_CACHE_HOME=" + (m_home / "cache").string());
        environment.push_back("XDG_RUNTIME_DIR=" + runtime.string());
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + (m_home / "no-bus").string());
        environment.push_back("QT_QPA_PLATFORM=xcb");
        environment.push_back("LANG=C.UTF-8");
        environment.push_back("TZ=UTC");
        m_pid = spawn({programPath}, environment, (m_home / "stderr.log").string());
        if (m_pid <= 0)
            return;
        keepChild(m_pid);
        // Shown on the lock screen and idle.
        const double deadline = wallMilliseconds() + 60'000;
        while (wallMilliseconds() < deadline && alive() && m_studioWindow.empty()) {
            sleepMilliseconds(50);
            if (const std::optional<std::string> found = output(
                    {"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(m_pid), "--name",
                     std::string("^") + KeloStudioWindowController::windowTitle + "$"},
                    m_xEnvironment))
                m_studioWindow = found->substr(0, found->find('\n'));
        }
        m_started = alive() && !m_studioWindow.empty();
        if (m_started)
            pauseIdle(0);
    }
    ~RealApplication()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            const double deadline = wallMilliseconds() + 5'000;
            int status = 0;
            while (::waitpid(m_pid, &status, WNOHANG) == 0) {
                if (wallMilliseconds() > deadline) {
                    ::kill(m_pid, SIGKILL);
                    ::waitpid(m_pid, &status, 0);
                    break;
                }
                sleepMilliseconds(10);
            }
            forgetChild(m_pid);
        }
        std::error_code ignored;
        if (!m_home.empty())
            fs::remove_all(m_home, ignored);
    }
    RealApplication(const RealApplication&) = delete;
    RealApplication& operator=(const RealApplication&) = delete;

    bool started() const { return m_started; }
    const fs::path& vault() const { return m_vault; }

    bool alive() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

    bool xdotool(const std::vector<std::string>& arguments, std::string_view input = {}) const
    {
        std::vector<std::string> command {"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runToEnd(command, m_xEnvironment, input);
    }

    // The keyboard focus given back to the studio window, as a window manager does when a sheet closes (the
    // virtual server runs none).
    bool focusStudio() const { return xdotool({"windowfocus", "--sync", m_studioWindow}); }

    // How many lines of the application's own log hold `text` ("Vault unlocked", "Vault locked").
    int logLines(std::string_view text) const
    {
        std::ifstream in(m_log);
        int count = 0;
        for (std::string line; std::getline(in, line);)
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    }

    // A shown window of the application with this exact name.
    std::optional<Geometry> windowGeometry(const std::string& name) const
    {
        const std::optional<std::string> found =
            output({"xdotool", "search", "--all", "--onlyvisible", "--pid", std::to_string(m_pid), "--name",
                    "^" + name + "$", "getwindowgeometry", "--shell"},
                   m_xEnvironment);
        if (!found)
            return std::nullopt;
        Geometry geometry;
        std::istringstream lines(*found);
        bool complete = false;
        for (std::string line; std::getline(lines, line);) {
            const std::size_t equals = line.find('=');
            if (equals == std::string::npos)
                continue;
            const std::string key = line.substr(0, equals);
            const int value = std::atoi(line.c_str() + equals + 1);
            if (key == "X")
                geometry.x = value;
            else if (key == "Y")
                geometry.y = value;
            else if (key == "WIDTH")
                geometry.width = value;
            else if (key == "HEIGHT") {
                geometry.height = value;
                complete = true;
            }
        }
        return complete ? std::optional<Geometry>(geometry) : std::nullopt;
    }
    bool windowShown(const std::string& name) const { return windowGeometry(name).has_value(); }

    // Sends the user's input (a key or a click, as xdotool names it: {"key", "ctrl+f"}, {"click"}), then waits until
    // `ready` holds (asked every few milliseconds: it may ask the X server) and no thread of the process has run for
    // `quietMs`. The input goes out from here through XTEST, on a connection opened before: the figures run from the
    // moment it is sent to the X server to the last moment a thread of the process ran.
    ActionFigures act(const std::vector<std::string>& input, const std::function<bool()>& ready = {},
                      const BenchFolderRenameWatch* file = nullptr)
    {
        if (!m_input)
            m_input = std::make_unique<BenchXInput>(xServer().display());
        if (!m_repaints)
            m_repaints = std::make_unique<BenchScreenRepaints>(xServer().display());
        const bool queued = m_input->ready() && input.size() == 2 &&
                            (input[0] == "click" ? (m_input->queueClick(), true)
                                                 : input[0] == "key" && m_input->queueKey(input[1]));
        if (!queued)
            return {};
        m_repaints->mark();
        ActionFigures start;
        start.gui = guiThreadCPUMilliseconds(m_pid);
        start.cpu = processCPUMilliseconds(m_pid);
        start.wall = wallMilliseconds();
        if (!m_input->send())
            return {};
        ActionFigures figures = waitQuiet(ready, start, -1);
        figures.gui -= start.gui;
        figures.cpu -= start.cpu;
        figures.wall -= start.wall;
        if (file != nullptr && file->heardAtMs() >= 0)
            figures.fileWall = file->heardAtMs() - start.wall;
        // The process has been quiet for `quietMs`: all it drew has long been handled by the server.
        if (const double repainted = m_repaints->lastRepaintWallMs(); figures.complete && repainted >= start.wall)
            figures.repaintWall = repainted - start.wall;
        return figures;
    }

    // The application left alone for this long, as between two actions of a user, then until it is quiet.
    void pauseIdle(double milliseconds)
    {
        sleepMilliseconds(milliseconds);
        ActionFigures now;
        now.gui = guiThreadCPUMilliseconds(m_pid);
        now.cpu = processCPUMilliseconds(m_pid);
        now.wall = wallMilliseconds();
        (void)waitQuiet({}, now, -1);
    }

private:
    // The CPU clocks and wall time at the last moment a thread ran, once the driver has ended well, `ready` holds
    // and the process has been quiet for `quietMs`.
    ActionFigures waitQuiet(const std::function<bool()>& ready, ActionFigures last, pid_t driver)
    {
        constexpr double askEveryMs = 20;
        const double deadline = wallMilliseconds() + 120'000;
        bool driven = driver <= 0;
        bool readyNow = !ready;
        double askedAt = -askEveryMs;
        while (wallMilliseconds() < deadline && alive()) {
            sleepMilliseconds(1);
            const double gui = guiThreadCPUMilliseconds(m_pid);
            const double cpu = processCPUMilliseconds(m_pid);
            const double now = wallMilliseconds();
            if (gui != last.gui || cpu != last.cpu) {
                last.gui = gui;
                last.cpu = cpu;
                last.wall = now;
            }
            if (!driven) {
                int status = 0;
                if (::waitpid(driver, &status, WNOHANG) == driver) {
                    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                        return {};
                    driven = true;
                }
            }
            // Asked while xdotool still runs too: it may take a tenth of a second to end after its input went out,
            // and what `ready` does (the focus given back) follows the application's answer, not xdotool's end.
            if (!readyNow && now - askedAt >= askEveryMs) {
                askedAt = now;
                readyNow = ready();
            }
            if (driven && readyNow && now - last.wall >= quietMs) {
                last.complete = true;
                return last;
            }
        }
        if (!driven) {
            ::kill(driver, SIGKILL);
            ::waitpid(driver, nullptr, 0);
        }
        return {};
    }

    fs::path m_home;
    fs::path m_vault;
    fs::path m_log;
    pid_t m_pid = -1;
    std::string m_studioWindow;
    bool m_started = false;
    std::vector<std::string> m_xEnvironment;
    std::unique_ptr<BenchXInput> m_input;
    std::unique_ptr<BenchScreenRepaints> m_repaints;
};

// The password typed into the lock screen's field (which holds the keyboard focus), a pause, then Return, timed
// until the application has logged the unlock and is quiet: the studio painted, the audit's report taken.
ActionFigures unlockFromReturn(RealApplication& app)
{
    const int unlocked = app.logLines("Vault unlocked");
    if (!app.xdotool({"type", "--delay", "20", "--file", "-"}, masterPassword))
        return {};
    app.pauseIdle(idlePauseMs);
    ActionFigures figures = app.act({"key", "Return"},
                                    [&] { return app.logLines("Vault unlocked") > unlocked; });
    figures.complete = figures.complete && app.logLines("Vault unlocked") > unlocked;
    return figures;
}

// The shared session of the later figures: started and unlocked once, stopped when the program ends.
RealApplication* session()
{
    static const std::unique_ptr<RealApplication> instance = [] {
        auto app = std::make_unique<RealApplication>();
        if (!app->started() || !unlockFromReturn(*app).complete)
            app.reset();
        return app;
    }();
    return instance.get();
}

bool skipWhenMissing(benchmark::State& state)
{
    if (const std::optional<std::string> missing = missingTools()) {
        state.SkipWithError(missing->c_str());
        return true;
    }
    return false;
}

// The first unlock after start, each sample a fresh process of the program, the median shown: from Return in the
// lock screen's password field until the studio is painted and the process quiet. Beside `unlock_gui_ms`.
void BM_RealFirstUnlock(benchmark::State& state)
{
    if (skipWhenMissing(state))
        return;
    std::vector<double> gui;
    std::vector<double> wall;
    std::vector<double> cpu;
    for (auto _ : state) {
        for (int sample = 0; sample < firstUnlockSamples; ++sample) {
            RealApplication app;
            if (!app.started()) {
                state.SkipWithError("the program did not start on the lock screen");
                return;
            }
            app.pauseIdle(idlePauseMs);
            const ActionFigures figures = unlockFromReturn(app);
            if (!figures.complete) {
                state.SkipWithError("the unlock did not finish");
                return;
            }
            gui.push_back(figures.gui);
            wall.push_back(figures.wall);
            cpu.push_back(figures.cpu);
        }
    }
    state.counters["real_unlock_gui_ms"] = median(gui);
    state.counters["real_unlock_wall_ms"] = median(wall);
    state.counters["real_unlock_cpu_ms"] = median(cpu);
    state.counters["real_unlock_gui_max_ms"] = *std::max_element(gui.begin(), gui.end());
}
BENCHMARK(BM_RealFirstUnlock)->Unit(benchmark::kMillisecond)->Iterations(1);

// The selected item edited as the user does it: Ctrl+E opens the editor sheet, the form is scrolled down with the
// wheel, the note clicked and typed into, and the sheet's Save button clicked. Timed from the click until the sheet
// is gone, the keyboard focus back on the studio window, the file replaced and the process quiet; and from the click
// to the last repaint on the screen, what the user waits for. Beside `save_gui_ms`, `save_cpu_ms`,
// `save_file_wall_ms` and `save_repaint_wall_ms`.
void BM_RealSave(benchmark::State& state)
{
    if (skipWhenMissing(state))
        return;
    RealApplication* app = session();
    if (app == nullptr) {
        state.SkipWithError("the program did not start and unlock");
        return;
    }
    const std::string sheetTitle = "Edit Secret";
    std::vector<double> gui;
    std::vector<double> cpu;
    std::vector<double> wall;
    std::vector<double> fileWall;
    std::vector<double> repaintWall;
    for (auto _ : state) {
        for (int save = 0; save < saves; ++save) {
            if (!app->focusStudio()) {
                state.SkipWithError("the studio window could not take the focus");
                return;
            }
            app->pauseIdle(idlePauseMs);
            const ActionFigures opened = app->act({"key", "ctrl+e"},
                                                  [&] { return app->windowShown(sheetTitle); });
            const std::optional<RealApplication::Geometry> sheet = app->windowGeometry(sheetTitle);
            if (!opened.complete || !sheet) {
                state.SkipWithError("the editor sheet did not open");
                return;
            }
            // The note is the form's last field: at the bottom once the form is scrolled to its end.
            const std::string centreX = std::to_string(sheet->x + sheet->width / 2);
            std::vector<std::string> scroll {"mousemove", centreX, std::to_string(sheet->y + sheet->height / 2)};
            for (int step = 0; step < 25; ++step) {
                scroll.emplace_back("click");
                scroll.emplace_back("5");
            }
            if (!app->xdotool(scroll) ||
                !app->xdotool({"mousemove", centreX, std::to_string(sheet->y + sheet->height - noteInsetY), "click",
                               "1"}) ||
                !app->xdotool({"key", "--delay", "20", "ctrl+End"}) ||
                !app->xdotool({"type", "--delay", "40", typedNote})) {
                state.SkipWithError("the note could not be typed");
                return;
            }
            app->pauseIdle(beforeSaveClickMs);
            if (!app->xdotool({"mousemove", std::to_string(sheet->x + sheet->width - saveButtonInsetX),
                               std::to_string(sheet->y + sheet->height - saveButtonInsetY)})) {
                state.SkipWithError("the pointer could not be moved");
                return;
            }
            app->pauseIdle(beforeSaveClickMs);
            const BenchFolderRenameWatch file(app->vault());
            bool refocused = false;
            const ActionFigures figures = app->act({"click", "1"},
                                                   [&] {
                                                       if (!refocused && !app->windowShown(sheetTitle))
                                                           refocused = app->focusStudio();
                                                       return refocused && file.heard();
                                                   },
                                                   &file);
            if (!figures.complete || figures.fileWall < 0) {
                state.SkipWithError("the save did not finish");
                return;
            }
            if (figures.repaintWall < 0) {
                state.SkipWithError("the X server reported no repaint after the save (no DAMAGE extension?)");
                return;
            }
            repaintWall.push_back(figures.repaintWall);
            gui.push_back(figures.gui);
            cpu.push_back(figures.cpu);
            wall.push_back(figures.wall);
            fileWall.push_back(figures.fileWall);
        }
    }
    // The saved file: every save appended the typed words to the same item's note.
    try {
        VaultStore store(app->vault().parent_path(), VornKeloAppDelegate::kdfRounds, VornKeloAppDelegate::maxBackups,
                         VaultStore::Ports {BenchSources::clock(), BenchSources::random()});
        std::string appended;
        for (int save = 0; save < saves; ++save)
            appended += typedNote;
        const VaultDocument saved = store.loadVault(app->vault(), masterPassword);
        const bool edited = std::any_of(saved.items.begin(), saved.items.end(), [&](const VaultItem& item) {
            return item.notes.size() > appended.size() && item.notes.ends_with(appended);
        });
        if (!edited) {
            state.SkipWithError("the saved vault does not hold the edited note");
            return;
        }
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    state.counters["real_save_gui_ms"] = median(gui);
    state.counters["real_save_cpu_ms"] = median(cpu);
    state.counters["real_save_wall_ms"] = median(wall);
    state.counters["real_save_file_wall_ms"] = median(fileWall);
    state.counters["real_save_repaint_wall_ms"] = median(repaintWall);
    state.counters["real_save_repaint_wall_max_ms"] = *std::max_element(repaintWall.begin(), repaintWall.end());
}
BENCHMARK(BM_RealSave)->Unit(benchmark::kMillisecond)->Iterations(1);

// Single keys typed into the search field (reached with Ctrl+F), each after the application sat idle, as the
// studio benchmark's keys after a pause: three letters of the query, then three backspaces. Beside
// `keystroke_after_pause_ms`.
void BM_RealKeystrokeAfterPause(benchmark::State& state)
{
    if (skipWhenMissing(state))
        return;
    RealApplication* app = session();
    if (app == nullptr) {
        state.SkipWithError("the program did not start and unlock");
        return;
    }
    std::vector<double> gui;
    std::vector<double> wall;
    for (auto _ : state) {
        if (!app->focusStudio() ||
            !app->act({"key", "ctrl+f"}).complete) {
            state.SkipWithError("the search field could not be reached");
            return;
        }
        std::vector<std::string> keys;
        for (int i = 0; i < pausedKeys; ++i)
            keys.emplace_back(1, typedQuery[i]);
        for (int i = 0; i < pausedKeys; ++i)
            keys.emplace_back("BackSpace");
        for (const std::string& key : keys) {
            app->pauseIdle(idlePauseMs);
            const ActionFigures figures = app->act({"key", key});
            if (!figures.complete) {
                state.SkipWithError("a key was not handled");
                return;
            }
            gui.push_back(figures.gui);
            wall.push_back(figures.wall);
        }
    }
    state.counters["real_keystroke_after_pause_ms"] = median(gui);
    state.counters["real_keystroke_after_pause_wall_ms"] = median(wall);
    state.counters["real_keystroke_after_pause_max_ms"] = *std::max_element(gui.begin(), gui.end());
}
BENCHMARK(BM_RealKeystrokeAfterPause)->Unit(benchmark::kMillisecond)->Iterations(1);

// Locked with Ctrl+L, then unlocked again from Return: the studio's screens already made. Beside
// `unlock_again_gui_ms`.
void BM_RealUnlockAgain(benchmark::State& state)
{
    if (skipWhenMissing(state))
        return;
    RealApplication* app = session();
    if (app == nullptr) {
        state.SkipWithError("the program did not start and unlock");
        return;
    }
    std::vector<double> gui;
    std::vector<double> wall;
    std::vector<double> cpu;
    for (auto _ : state) {
        for (int unlock = 0; unlock < unlocksAgain; ++unlock) {
            const int locked = app->logLines("Vault locked");
            if (!app->focusStudio()) {
                state.SkipWithError("the studio window could not take the focus");
                return;
            }
            app->pauseIdle(idlePauseMs);
            if (!app->act({"key", "ctrl+l"},
                          [&] { return app->logLines("Vault locked") > locked; })
                     .complete) {
                state.SkipWithError("the vault did not lock");
                return;
            }
            app->pauseIdle(idlePauseMs);
            const ActionFigures figures = unlockFromReturn(*app);
            if (!figures.complete) {
                state.SkipWithError("the unlock did not finish");
                return;
            }
            gui.push_back(figures.gui);
            wall.push_back(figures.wall);
            cpu.push_back(figures.cpu);
        }
    }
    state.counters["real_unlock_again_gui_ms"] = median(gui);
    state.counters["real_unlock_again_wall_ms"] = median(wall);
    state.counters["real_unlock_again_cpu_ms"] = median(cpu);
}
BENCHMARK(BM_RealUnlockAgain)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
