#include "KeloStudioFileOrderTable.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using KeloFileOrderTable::KeloStudioFileOrderTableTest;

// The events of a session and of another program, each run while a step of the file's work is stopped.
TEST_F(KeloStudioFileOrderTableTest, EveryStepStoppedAtEveryPointMeetsEveryEventAndNothingIsLost)
{
    const std::vector<KeloFileOrderTable::EventRow> events = {
        {"idle lock", [this] { model->session().lockVault(std::string("idle timeout (5m)")); }},
        {"sleep", [this] { model->session().lockVaultBeforeSleep("system sleep"); }},
        {"unlock right after a lock",
         [this] {
             model->session().lockVault(std::string("toolbar button"));
             model->session().unlockVault(m_password);
         }},
        {"another program's save",
         [this] {
             otherInstanceSaves("Theirs late");
             theirs.push_back("Theirs late");
         }},
        // The lock that ends the cell cannot wait for an answer: what the file cannot take is named.
        {"a rotation elsewhere", [this] { otherInstanceRotates(); }, {}, [] { return true; }},
        {"the user editing",
         [this] {
             if (model->session().isUnlocked()) {
                 userSaves("Edited");
             }
         }},
    };
    runTable(events);
}

// The end of the process at every step point: SIGTERM while another process holds the vault's folder past the
// termination's bound, the process gone with the files as they were at that moment, then a new process unlocks.
// Every change of the user's and of the other program's is in the vault (kept before the wait and taken in at the
// unlock), in a copy beside it, or named at that unlock.
TEST_F(KeloStudioFileOrderTableTest, EveryStepStoppedAtEveryPointMeetsTheEndOfTheProcessAndNothingIsLost)
{
    terminationWriteBound = std::chrono::milliseconds(200);
    const std::vector<KeloFileOrderTable::EventRow> events = {
        {"SIGTERM, the folder held past the bound", [this] { terminateWithTheFolderHeld(); }, {}, {}, true},
        {"another program's rotation, then SIGTERM with the folder held",
         [this] {
             otherInstanceRotates();
             terminateWithTheFolderHeld();
         },
         {}, [] { return true; }, true},
    };
    runTable(events);
}
