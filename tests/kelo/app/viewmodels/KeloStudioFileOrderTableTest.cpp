#include "KeloStudioFileOrderFixture.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using KeloFileOrder::KeloStudioFileOrderTest;

namespace KeloFileOrderTable {

// What happens while a step of the file's work is stopped at one of its points.
enum class TableEvent { idleLock, sleep, unlockAfterLock, otherSave, rotationElsewhere, userEdits };

const char* eventName(TableEvent event)
{
    switch (event) {
    case TableEvent::idleLock: return "idle lock";
    case TableEvent::sleep: return "sleep";
    case TableEvent::unlockAfterLock: return "unlock right after a lock";
    case TableEvent::otherSave: return "another program's save";
    case TableEvent::rotationElsewhere: return "a rotation elsewhere";
    case TableEvent::userEdits: return "the user editing";
    }
    return "?";
}

const char* pointName(KeloFileOrder::Point point)
{
    switch (point) {
    case KeloFileOrder::Point::start: return "start";
    case KeloFileOrder::Point::read: return "read";
    case KeloFileOrder::Point::decide: return "decide";
    case KeloFileOrder::Point::write: return "write";
    case KeloFileOrder::Point::remember: return "remember";
    }
    return "?";
}

// A step, the points where it reads, decides, writes or remembers, and how the session comes to run it.
struct StepRow {
    const char* name;
    KeloFileOrder::Step step;
    std::vector<KeloFileOrder::Point> points;
    // Puts the session where the step runs, then asks for it; returns without waiting for it.
    std::function<void()> start;
};

} // namespace KeloFileOrderTable


// Each step of the vault file's work stopped at each point where it reads, decides, writes or remembers, with each
// event of a session run there. Afterwards every change of the user's and of the other program's is in the vault,
// in a copy beside it, or named at the next unlock; no item changed on both sides is kept more than twice.
TEST_F(KeloStudioFileOrderTest, EveryStepStoppedAtEveryPointMeetsEveryEventAndNothingIsLost)
{
    using Step = KeloFileOrder::Step;
    using Point = KeloFileOrder::Point;
    using Event = KeloFileOrderTable::TableEvent;
    using StepPause = KeloFileOrder::StepPause;
    // The user's changes made so far in the cell, and the other program's.
    std::vector<std::string> mine;
    std::vector<std::string> theirs;
    const auto userSaves = [&](const std::string& title) {
        model->items().upsertItem(item(VaultItemKind::login, title));
        mine.push_back(title);
    };
    const auto holdRefused = [&] {
        holdARefusedChange("Mine");
        mine.push_back("Mine");
        theirs.push_back("Theirs first");
    };
    const std::vector<KeloFileOrderTable::StepRow> steps = {
        {"save", Step::save, {Point::write}, [&] { userSaves("Mine"); }},
        {"merge", Step::merge, {Point::start, Point::read, Point::decide, Point::write, Point::remember},
         [&] {
             holdRefused();
             model->session().diskChanges().mergeWithVaultOnDisk();
         }},
        {"copy", Step::copy, {Point::write},
         [&] {
             holdRefused();
             model->session().diskChanges().keepVersionAsCopy();
         }},
        {"periodic look", Step::look, {Point::start, Point::read},
         [&] {
             otherInstanceSaves("Theirs first");
             theirs.push_back("Theirs first");
             timers->fire(KeloStudioDiskChanges::diskCheckInterval);
         }},
        {"lock write", Step::lockWrite, {Point::start, Point::write},
         [&] {
             holdRefused();
             model->session().lockVault(std::string("idle timeout (5m)"));
         }},
        {"a new session's open", Step::open, {Point::read},
         [&] {
             userSaves("Mine");
             flushSaves();
             model->session().lockVault(std::string("toolbar button"));
             model->session().unlockVault(m_password);
         }},
        {"rotation", Step::passwordChange, {Point::start},
         [&] {
             userSaves("Mine");
             flushSaves();
             model->session().rotateMasterPassword(m_password, "rotated horse");
         }},
    };
    const std::vector<Event> events = {Event::idleLock,  Event::sleep,           Event::unlockAfterLock,
                                       Event::otherSave, Event::rotationElsewhere, Event::userEdits};
    for (const KeloFileOrderTable::StepRow& row : steps) {
        for (const Point point : row.points) {
            for (const Event event : events) {
                SCOPED_TRACE(std::string(row.name) + " at " + KeloFileOrderTable::pointName(point) + " / " +
                             KeloFileOrderTable::eventName(event));
                startAfresh();
                m_password = "correct horse";
                mine.clear();
                theirs.clear();
                {
                    StepPause pause(row.step, point);
                    row.start();
                    ASSERT_TRUE(waitUntil([&] { return pause.reached(); })) << "the step never got there";
                    // A lock waits for the step on this thread (a sleep, a rotation under way): the step goes on
                    // once the session is closing.
                    const auto release = QObject::connect(&model->session(), &KeloStudioSession::aboutToLock,
                                                          [&pause] { pause.release(); });
                    switch (event) {
                    case Event::idleLock: model->session().lockVault(std::string("idle timeout (5m)")); break;
                    case Event::sleep: model->session().lockVaultBeforeSleep("system sleep"); break;
                    case Event::unlockAfterLock:
                        model->session().lockVault(std::string("toolbar button"));
                        model->session().unlockVault(m_password);
                        break;
                    case Event::otherSave:
                        otherInstanceSaves("Theirs late");
                        theirs.push_back("Theirs late");
                        break;
                    case Event::rotationElsewhere: otherInstanceRotates(); break;
                    case Event::userEdits:
                        if (model->session().isUnlocked()) {
                            userSaves("Edited");
                        }
                        break;
                    }
                    QObject::disconnect(release);
                    pause.release();
                    ASSERT_TRUE(waitUntil([&] { return !model->session().isUnlocking(); }));
                    settleBackground();
                }
                // Whatever the session still holds, a lock that cannot wait writes it or names it.
                if (model->session().isUnlocked()) {
                    model->session().lockVault(std::string("idle timeout (5m)"));
                }
                settleBackground();

                const VaultDocument onDisk = theVault();
                for (const std::string& title : theirs) {
                    EXPECT_EQ(count(onDisk, title), 1) << "the other program's " << title;
                }
                EXPECT_LE(count(onDisk, "Shared (my version)"), 1);
                std::vector<std::string> notInVault;
                for (const std::string& title : mine) {
                    if (count(onDisk, title) == 0 && copiesIn(title) == 0) {
                        notInVault.push_back(title);
                    }
                }
                if (!notInVault.empty()) {
                    // Only where nothing could be written under the file's secret, and then named.
                    EXPECT_EQ(event, Event::rotationElsewhere);
                    for (const char* password : {"new horse", "rotated horse", "correct horse"}) {
                        unlock(password);
                        if (model->session().isUnlocked()) {
                            break;
                        }
                    }
                    ASSERT_TRUE(model->session().isUnlocked());
                    const std::string told = model->editorSheet().unsavedDraftNotice().value_or("");
                    for (const std::string& title : notInVault) {
                        EXPECT_NE(told.find("“" + title + "”"), std::string::npos) << title << ": " << told;
                    }
                    model->session().lockVault(std::nullopt);
                    settleBackground();
                }
            }
        }
    }
}
