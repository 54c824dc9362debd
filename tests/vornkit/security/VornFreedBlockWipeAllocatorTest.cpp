// The freed-block wipe under each allocator Debian packages, preloaded (LD_PRELOAD) as some distributions and
// launchers do: every case of VornFreedBlockWipeTest again in a process of this program, and the application itself
// started and ended where this build makes it without the sanitizers (their allocator cannot be replaced by a
// preloaded one, so a sanitizer build runs the cases only).
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

extern char** environ;

namespace {

// Set in the processes started under a preloaded allocator: the library's path.
constexpr const char* preloadedVariable = "VORNKELO_WIPE_TEST_PRELOADED";

struct PackagedAllocator {
    const char* package;
    const char* library;
};

// scripts/install-deps installs each.
constexpr PackagedAllocator packagedAllocators[] = {
    {"libjemalloc2", "libjemalloc.so.2"},
    {"libtcmalloc-minimal4", "libtcmalloc_minimal.so.4"},
    {"libgoogle-perftools4", "libtcmalloc.so.4"},
    {"libmimalloc2.0", "libmimalloc.so.2"},
};

// The packaged libraries of this architecture lie beside glibc.
std::filesystem::path libraryPath(const PackagedAllocator& allocator)
{
    Dl_info info {};
    if (::dladdr(::dlsym(RTLD_DEFAULT, "gnu_get_libc_version"), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return std::filesystem::path(info.dli_fname).parent_path() / allocator.library;
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string describe(int status)
{
    if (WIFEXITED(status))
        return "exit " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return std::string("signal ") + ::strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

class VornFreedBlockWipeAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vornkelo-wipe-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }

    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    [[nodiscard]] const std::filesystem::path& folder() const { return m_folder; }

    // This process's environment without `removed`, with `added`.
    static std::vector<std::string> environment(std::initializer_list<std::string_view> removed,
                                                std::initializer_list<std::string> added)
    {
        std::vector<std::string> kept;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string_view text(*entry);
            bool drop = false;
            for (const std::string_view name : removed)
                drop = drop || (text.starts_with(name) && text.size() > name.size() && text[name.size()] == '=');
            if (!drop)
                kept.emplace_back(text);
        }
        kept.insert(kept.end(), added.begin(), added.end());
        return kept;
    }

    // Starts `arguments` with its output (both streams) going to `output`.
    static pid_t start(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                       const std::filesystem::path& output)
    {
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& entry : environment)
            envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        pid_t pid = -1;
        const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        ::posix_spawn_file_actions_destroy(&actions);
        return error == 0 ? pid : -1;
    }

    // Waits until the child ends or `until` says stop waiting; true with its status when it ended.
    template <class Until>
    static bool waitFor(pid_t pid, int& status, std::chrono::seconds bound, Until until)
    {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return true;
            if (until())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // Ends a child a failed check leaves running.
    struct RunningChild {
        pid_t pid;
        ~RunningChild()
        {
            if (pid > 0) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    };

private:
    std::filesystem::path m_folder;
};

TEST_F(VornFreedBlockWipeAllocatorTest, EveryCaseHoldsUnderEachPackagedAllocator)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    for (const auto& allocator : packagedAllocators) {
        SCOPED_TRACE(allocator.package);
        const std::filesystem::path library = libraryPath(allocator);
        ASSERT_TRUE(std::filesystem::exists(library)) << library << ": scripts/install-deps installs " << allocator.package;
        const std::filesystem::path output = folder() / (std::string(allocator.library) + ".txt");
        const pid_t pid = start({self, "--gtest_brief=1",
                                 "--gtest_filter=VornFreedBlockWipeTest.*:VornFreedBlockWipePreloadTest.*"},
                                environment({"LD_PRELOAD", preloadedVariable},
                                            {"LD_PRELOAD=" + library.string(),
                                             std::string(preloadedVariable) + "=" + library.string()}),
                                output);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << readText(output);
    }
}

#ifdef VORNKELO_PROGRAM
// The application starts, reaches its event loop with its windows made, and ends cleanly on SIGTERM (tearing down
// its whole object graph), on glibc's allocator and under each packaged one.
TEST_F(VornFreedBlockWipeAllocatorTest, TheProgramStartsRunsAndEndsUnderEachPackagedAllocator)
{
    std::vector<std::pair<std::string, std::filesystem::path>> rows = {{"glibc", {}}};
    for (const auto& allocator : packagedAllocators)
        rows.emplace_back(allocator.package, libraryPath(allocator));
    for (const auto& [name, library] : rows) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(library.empty() || std::filesystem::exists(library)) << library;
        const std::filesystem::path root = folder() / name;
        for (const char* sub : {"home", "data", "config", "cache", "runtime"})
            std::filesystem::create_directories(root / sub);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all);
        const std::filesystem::path output = root / "output.txt";
        const pid_t pid = start(
            {VORNKELO_PROGRAM},
            environment({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DBUS_SESSION_BUS_ADDRESS", "HOME",
                         "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "LD_PRELOAD",
                         "GLIBC_TUNABLES"},
                        {"QT_QPA_PLATFORM=offscreen", "HOME=" + (root / "home").string(),
                         "XDG_DATA_HOME=" + (root / "data").string(), "XDG_CONFIG_HOME=" + (root / "config").string(),
                         "XDG_CACHE_HOME=" + (root / "cache").string(),
                         "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                         // No session bus: the program runs on its own.
                         "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (root / "no-bus").string(),
                         "LD_PRELOAD=" + library.string()}),
            output);
        ASSERT_GT(pid, 0);
        RunningChild running {pid};
        // The program logs its launch as it starts making its windows; it answers SIGTERM from its event loop.
        const auto launched = [&] {
            std::error_code error;
            for (auto entry = std::filesystem::recursive_directory_iterator(root / "data", error);
                 !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
                if (entry->is_regular_file() && entry->path().string().find("logs") != std::string::npos &&
                    readText(entry->path()).find("launched (Linux") != std::string::npos)
                    return true;
            }
            return false;
        };
        int status = 0;
        if (waitFor(pid, status, std::chrono::seconds(60), launched)) {
            running.pid = -1;
            FAIL() << "ended before it launched: " << describe(status) << "\n" << readText(output);
        }
        ASSERT_TRUE(launched()) << readText(output);
        ASSERT_EQ(::kill(pid, SIGTERM), 0);
        ASSERT_TRUE(waitFor(pid, status, std::chrono::seconds(30), [] { return false; }))
            << "still running 30 s after SIGTERM";
        running.pid = -1;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << describe(status) << "\n" << readText(output);
    }
}
#endif

// A Qt program on the wipe: its libraries (Qt, its platform plugin opened at start, fontconfig, GLib) allocate and
// free through it, with C++'s operators too, on its threads as well; it starts, shows a window, runs its event loop
// and ends. In this program's own process and under each packaged allocator.
TEST(VornFreedBlockWipeTest, AQtProgramStartsShowsAWindowAndEnds)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "test_vornkit_freed_block_wipe";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    bool ran = false;
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* field = new QLineEdit;
        field->setEchoMode(QLineEdit::Password);
        field->setText(QStringLiteral("correct horse battery staple"));
        layout->addWidget(new QLabel(QStringLiteral("Master Password")));
        layout->addWidget(field);
        window.resize(420, 160);
        window.show();
        QTimer::singleShot(0, &application, [&] {
            field->setText(field->text().repeated(40));
            window.grab();
            ran = true;
            QApplication::quit();
        });
        EXPECT_EQ(QApplication::exec(), 0);
    }
    EXPECT_TRUE(ran);
}

// Runs in the processes the cases above start: the allocator preloaded is the one in use, the one whose blocks the
// wipe frees and whose sizes it asks.
TEST(VornFreedBlockWipePreloadTest, ThePreloadedAllocatorIsTheOneInUse)
{
    const char* preloaded = std::getenv(preloadedVariable);
    if (preloaded == nullptr)
        GTEST_SKIP() << "runs under a preloaded allocator only";
    for (const char* name : {"malloc", "free", "realloc", "calloc", "memalign", "malloc_usable_size"}) {
        Dl_info info {};
        ASSERT_NE(::dladdr(::dlsym(RTLD_NEXT, name), &info), 0) << name;
        EXPECT_EQ(std::filesystem::canonical(info.dli_fname), std::filesystem::canonical(preloaded)) << name;
    }
}

} // namespace
