#include "KeloStudioFileOrderTable.h"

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
