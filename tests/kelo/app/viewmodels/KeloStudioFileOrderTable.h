#pragma once

#include "KeloStudioFileOrderFixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace KeloFileOrderTable {

using Step = KeloFileOrder::Step;
using Point = KeloFileOrder::Point;

inline const char* pointName(Point point)
{
    switch (point) {
    case Point::start: return "start";
    case Point::read: return "read";
    case Point::decide: return "decide";
    case Point::write: return "write";
    case Point::remember: return "remember";
    }
    return "?";
}

// A step, the points where it reads, decides, writes or remembers, and how the session comes to run it.
struct StepRow {
    const char* name;
    Step step;
    std::vector<Point> points;
    // Puts the session where the step runs, then asks for it; returns without waiting for it.
    std::function<void()> start;
};

// What happens while a step of the file's work is stopped at one of its points.
struct EventRow {
    const char* name;
    // Run while the step is stopped. A lock that waits for the step on this thread lets it go on once the session
    // is closing.
    std::function<void()> run;
    // Run once the step has gone on and the work it led to has settled: the user's answer to what the event asked,
    // and what the event itself must have done.
    std::function<void()> after = {};
    // Whether a change may end in no file: only where nothing could be written under the file's secret and nobody
    // was there to answer. It is then named at the next unlock in a new process. Empty: never.
    std::function<bool()> mayLeaveNamed = {};
    // Whether the event ends the process: what it leaves is seen only by a new one.
    bool endsProcess = false;
};

// Each step of the vault file's work stopped at each point where it reads, decides, writes or remembers, with each
// event of a session run there. Afterwards every change of the user's and of the other program's is in the vault,
// in a copy beside it, discarded by the user's own answer, or named at the next unlock in a new process; no item
// changed on both sides is kept more than twice.
class KeloStudioFileOrderTableTest : public KeloFileOrder::KeloStudioFileOrderTest {
protected:
    static constexpr const char* passwords[] = {"new horse", "rotated horse", "correct horse"};

    // A new vault holding "Shared", unlocked, with the session where each cell begins.
    virtual void startCell() { startAfresh(); }

    void userSaves(const std::string& title)
    {
        model->items().upsertItem(item(VaultItemKind::login, title));
        mine.push_back(title);
    }

    void holdRefused()
    {
        holdARefusedChange("Mine");
        mine.push_back("Mine");
        theirs.push_back("Theirs first");
    }

    std::vector<StepRow> stepRows()
    {
        return {
            {"save", Step::save, {Point::write}, [this] { userSaves("Mine"); }},
            {"merge", Step::merge, {Point::start, Point::read, Point::decide, Point::write, Point::remember},
             [this] {
                 holdRefused();
                 model->session().diskChanges().mergeWithVaultOnDisk();
             }},
            {"copy", Step::copy, {Point::write},
             [this] {
                 holdRefused();
                 model->session().diskChanges().keepVersionAsCopy();
             }},
            {"periodic look", Step::look, {Point::start, Point::read},
             [this] {
                 otherInstanceSaves("Theirs first");
                 theirs.push_back("Theirs first");
                 timers->fire(KeloStudioDiskChanges::diskCheckInterval);
             }},
            {"lock write", Step::lockWrite, {Point::start, Point::write},
             [this] {
                 holdRefused();
                 model->session().lockVault(std::string("idle timeout (5m)"));
             }},
            {"a new session's open", Step::open, {Point::read},
             [this] {
                 userSaves("Mine");
                 flushSaves();
                 model->session().lockVault(std::string("toolbar button"));
                 model->session().unlockVault(m_password);
             }},
            {"rotation", Step::passwordChange, {Point::start},
             [this] {
                 userSaves("Mine");
                 flushSaves();
                 model->session().rotateMasterPassword(m_password, "rotated horse");
             }},
        };
    }

    void runTable(const std::vector<EventRow>& events)
    {
        for (const StepRow& row : stepRows()) {
            for (const Point point : row.points) {
                for (const EventRow& event : events) {
                    SCOPED_TRACE(std::string(row.name) + " at " + pointName(point) + " / " + event.name);
                    runCell(row, point, event);
                    if (HasFatalFailure() || m_waitRanOut) {
                        return;
                    }
                }
            }
        }
    }

    // The next start of the program over the same folders: new stores and a new model, unlocked with the password
    // the file has now. Returns the notice it shows.
    // `checkLost`: the notice must name the changes found lost so far.
    std::string noticeInANewProcess(bool checkLost = true)
    {
        store = std::make_shared<VaultStore>(vaultFolder, testRounds, VaultStore::defaultMaxBackups,
                                             VaultStore::Ports{systemClock(), systemRandom()});
        auto settings =
            std::make_shared<KeloSettingsStore>(makeFolder("settings"), KeloSettingsStore::WarningSink{}, systemClock());
        auto fresh = std::make_unique<KeloStudioViewModel>(store, settings, ports());
        for (const char* password : passwords) {
            fresh->session().unlockVault(password);
            EXPECT_TRUE(waitUntil([&] { return !fresh->session().isUnlocking(); }));
            if (fresh->session().isUnlocked()) {
                break;
            }
        }
        EXPECT_TRUE(fresh->session().isUnlocked());
        // What earlier locks kept is taken in before the notice is said.
        for (int round = 0; round < 2; ++round) {
            waitBounded("the new process's background work to end", [&] { fresh->context().waitForBackgroundWork(); });
        }
        std::string told = fresh->editorSheet().unsavedDraftNotice().value_or("");
        // The notice names an item the vault holds by its title, one it never took by its kind.
        for (const std::string& title : checkLost ? m_lost : std::vector<std::string>{}) {
            const bool held = findIn(fresh->items().document(), title) != nullptr;
            const std::string named = held ? "“" + title + "”" : "a new Login";
            EXPECT_NE(told.find(named), std::string::npos) << title << ": " << told;
        }
        fresh->session().lockVault(std::nullopt);
        waitBounded("the new process's lock to end", [&] { fresh->context().waitForBackgroundWork(); });
        return told;
    }

    // SIGTERM while another process holds the vault's folder past the termination's bound: the process ends
    // (`_exit`) leaving the files as they are at that moment, whatever its threads would write after it.
    void terminateWithTheFolderHeld()
    {
        const int folder = ::open(vaultFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        ASSERT_EQ(::flock(folder, LOCK_EX), 0);
        letTheStepGoOn();
        static_cast<void>(model->prepareForTermination());
        m_atExit = std::make_unique<FolderSnapshot>(vaultFolder);
        ::close(folder);
    }

    // Lets the stopped step go on: for an event that waits for it on this thread where no lock begins.
    void letTheStepGoOn()
    {
        if (m_pause != nullptr) {
            m_pause->release();
        }
    }

    // The user's changes made so far in the cell, and the other program's.
    std::vector<std::string> mine;
    std::vector<std::string> theirs;

private:
    void runCell(const StepRow& row, Point point, const EventRow& event)
    {
        startCell();
        m_password = "correct horse";
        mine.clear();
        theirs.clear();
        m_lost.clear();
        {
            KeloFileOrder::StepPause pause(row.step, point);
            m_pause = &pause;
            row.start();
            ASSERT_TRUE(waitUntil([&] { return pause.reached(); })) << "the step never got there";
            // A lock waits for the step on this thread (a sleep, a rotation under way): the step goes on once the
            // session is closing.
            const auto release = QObject::connect(&model->session(), &KeloStudioSession::aboutToLock,
                                                  [&pause] { pause.release(); });
            event.run();
            QObject::disconnect(release);
            pause.release();
            m_pause = nullptr;
            ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
            settleBackground();
        }
        if (event.after) {
            event.after();
            settleBackground();
        }
        // Whatever the session still holds, a lock that cannot wait writes it or names it.
        if (model->session().isUnlocked()) {
            model->session().lockVault(std::string("idle timeout (5m)"));
        }
        settleBackground();
        std::optional<std::string> toldAfterExit;
        if (m_atExit) {
            // The process ended where the event left it; the next one starts over its files.
            model.reset();
            m_atExit->restore();
            m_atExit.reset();
            toldAfterExit = noticeInANewProcess(false);
            makeModel();
        }

        const VaultDocument onDisk = theVault();
        for (const std::string& title : theirs) {
            EXPECT_EQ(count(onDisk, title), 1) << "the other program's " << title;
        }
        EXPECT_LE(count(onDisk, "Shared (my version)"), 1);
        for (const std::string& title : mine) {
            if (count(onDisk, title) == 0 && copiesIn(title) == 0) {
                m_lost.push_back(title);
            }
        }
        if (m_lost.empty()) {
            return;
        }
        // Only where nothing could be written under the file's secret, and then named.
        EXPECT_TRUE(event.mayLeaveNamed && event.mayLeaveNamed()) << "lost: " << m_lost.front();
        if (toldAfterExit) {
            // Named by title where the vault holds the item, by kind where it never took it.
            for (const std::string& title : m_lost) {
                const bool held = findIn(theVault(), title) != nullptr;
                EXPECT_NE(toldAfterExit->find(held ? "“" + title + "”" : "a new Login"), std::string::npos)
                    << title << ": " << *toldAfterExit;
            }
            return;
        }
        const std::string told = noticeInANewProcess();
        EXPECT_NE(told.find("Not saved: your changes to"), std::string::npos) << told;
        if (event.endsProcess) {
            return;
        }
        // This process names them by their titles too.
        for (const char* password : passwords) {
            unlock(password);
            if (model->session().isUnlocked()) {
                break;
            }
        }
        ASSERT_TRUE(model->session().isUnlocked());
        const std::string toldHere = model->editorSheet().unsavedDraftNotice().value_or("");
        for (const std::string& title : m_lost) {
            EXPECT_NE(toldHere.find("“" + title + "”"), std::string::npos) << title << ": " << toldHere;
        }
        model->session().lockVault(std::nullopt);
        settleBackground();
    }

    std::vector<std::string> m_lost;
    KeloFileOrder::StepPause* m_pause = nullptr;
    // The files as a process that ended in the cell left them.
    std::unique_ptr<FolderSnapshot> m_atExit;
};

} // namespace KeloFileOrderTable
