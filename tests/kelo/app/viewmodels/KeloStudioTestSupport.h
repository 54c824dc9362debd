#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>
#include <QtCore/QEventLoop>

#include "vornkit/core/VornClipboardPort.h"
#include "vornkit/core/VornTimerPort.h"
#include "vornkit/presence/VornPresenceCheck.h"
#include "vornkit/system/VornFileDialogs.h"

// The one application object the view model's queued calls need; made on first use, kept for the program.
inline void ensureCoreApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_kelo_app_viewmodels";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
    }
}

// Runs the event loop until `done` holds or the time is up; returns `done()` at the end.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(60))
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limit.count()) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Timers that tick only when the test says so.
class ManualTimers final : public VornTimerPort {
public:
    struct Entry {
        std::chrono::milliseconds interval;
        std::function<void()> onTick;
        bool alive = true;
    };

    class Handle final : public Timer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry) : m_entry(std::move(entry)) {}
        ~Handle() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };

    std::unique_ptr<Timer> scheduleRepeating(std::chrono::milliseconds interval, std::function<void()> onTick) override
    {
        auto entry = std::make_shared<Entry>(Entry{interval, std::move(onTick)});
        m_entries.push_back(entry);
        return std::make_unique<Handle>(entry);
    }

    // Live timers with this interval.
    [[nodiscard]] int liveCount(std::chrono::milliseconds interval) const
    {
        int count = 0;
        for (const auto& entry : m_entries) {
            count += (entry->alive && entry->interval == interval) ? 1 : 0;
        }
        return count;
    }

    // One tick of every live timer with this interval (a tick may stop its own timer).
    void fire(std::chrono::milliseconds interval)
    {
        const auto entries = m_entries;
        for (const auto& entry : entries) {
            if (entry->alive && entry->interval == interval) {
                auto tick = entry->onTick;
                tick();
            }
        }
    }

private:
    std::vector<std::shared_ptr<Entry>> m_entries;
};

// A clipboard whose content the test can read; `otherProgramCopies` stands for another program's write.
class RecordingClipboard final : public VornClipboardPort {
public:
    void clearContents() override
    {
        m_text.clear();
        m_types.clear();
        ++m_changeCount;
    }
    void writeItem(std::vector<Representation> representations) override
    {
        m_text.clear();
        m_types.clear();
        for (const auto& representation : representations) {
            m_types.push_back(representation.type);
            if (representation.type == plainTextType) {
                m_text = std::string(representation.data.view());
            }
        }
        ++m_changeCount;
    }
    [[nodiscard]] std::int64_t changeCount() const override { return m_changeCount; }

    void otherProgramCopies(const std::string& text)
    {
        m_text = text;
        m_types = {std::string(plainTextType)};
        ++m_changeCount;
    }
    [[nodiscard]] const std::string& text() const { return m_text; }
    [[nodiscard]] const std::vector<std::string>& types() const { return m_types; }

private:
    std::string m_text;
    std::vector<std::string> m_types;
    std::int64_t m_changeCount = 0;
};

// Panels answered by the test: the next path, or cancelled when none is set. A save panel told to take what it
// proposes answers as Return in the dialog did before names were made plain: the proposed name in the request's
// folder, or the name alone when it is a path.
class ScriptedFileDialogs final : public VornFileDialogs {
public:
    std::optional<std::filesystem::path> nextOpen;
    std::optional<std::filesystem::path> nextSave;
    bool takesProposedName = false;
    std::vector<std::string> titles;
    std::vector<SaveRequest> saveRequests;

    std::optional<std::filesystem::path> chooseFile(const OpenRequest& request) override
    {
        titles.push_back(request.title);
        return std::exchange(nextOpen, std::nullopt);
    }
    std::optional<std::filesystem::path> chooseSaveLocation(const SaveRequest& request) override
    {
        titles.push_back(request.title);
        saveRequests.push_back(request);
        if (takesProposedName && !nextSave) {
            return request.folder / request.proposedName;
        }
        return std::exchange(nextSave, std::nullopt);
    }
};

// A fingerprint check that is available and answers as told.
// Atomic fields: the view model probes availability on a worker while a test may change the script.
class ScriptedPresence final : public VornPresenceCheck {
public:
    std::atomic<bool> available = true;
    std::atomic<Outcome> answer = Outcome::verified;
    Availability availability() override { return {available, {}}; }
    Result verify(const std::string&) override { return {answer, {}}; }
};

// A gate a background job waits at until the test opens it.
class Gate {
public:
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_open; });
    }
    [[nodiscard]] int waitingCount()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_waiting = 0;
};

// The files under a folder as they are now, put back on demand: what a process that ends now (`_exit`) leaves on
// disk, whatever its threads would have written after that moment.
class FolderSnapshot {
public:
    explicit FolderSnapshot(std::filesystem::path folder)
        : m_folder(std::move(folder)), m_copy(m_folder.string() + ".at-exit")
    {
        std::filesystem::remove_all(m_copy);
        copyAsItStands(m_folder, m_copy);
    }
    FolderSnapshot(const FolderSnapshot&) = delete;
    FolderSnapshot& operator=(const FolderSnapshot&) = delete;
    ~FolderSnapshot() { std::filesystem::remove_all(m_copy); }

    // Once nothing of the old process runs any more.
    void restore() const
    {
        std::filesystem::remove_all(m_folder);
        std::filesystem::copy(m_copy, m_folder,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
    }

private:
    // The folder as it stands while the process's steps may still write in it: an entry that goes between the
    // listing and its copy (a temporary file renamed into place) is left out, as a crash at that moment would.
    static void copyAsItStands(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        std::filesystem::create_directories(to);
        std::error_code listing;
        for (std::filesystem::directory_iterator it(from, listing), end; !listing && it != end; it.increment(listing)) {
            const std::filesystem::path target = to / it->path().filename();
            std::error_code error;
            const std::filesystem::file_status status = std::filesystem::symlink_status(it->path(), error);
            if (error) {
                continue;
            }
            if (std::filesystem::is_directory(status)) {
                copyAsItStands(it->path(), target);
                continue;
            }
            std::filesystem::copy(it->path(), target, std::filesystem::copy_options::copy_symlinks, error);
            if (error && error != std::errc::no_such_file_or_directory) {
                throw std::filesystem::filesystem_error("cannot copy", it->path(), target, error);
            }
        }
        if (listing && listing != std::errc::no_such_file_or_directory) {
            throw std::filesystem::filesystem_error("cannot list", from, listing);
        }
    }

    std::filesystem::path m_folder;
    std::filesystem::path m_copy;
};

// Another process's writer holds a folder (its lock, as every writer of the program takes it), until released.
class FolderHold {
public:
    explicit FolderHold(const std::filesystem::path& folder)
        : m_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        held = m_fd >= 0 && ::flock(m_fd, LOCK_EX) == 0;
    }
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;
    ~FolderHold() { release(); }
    void release()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    bool held = false;

private:
    int m_fd;
};
