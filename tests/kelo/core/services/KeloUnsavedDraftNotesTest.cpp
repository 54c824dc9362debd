#include "kelo/core/services/KeloUnsavedDraftNotes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "VornTestEnvironment.h"

namespace {

using KeloUnsavedDraftNotes::Note;
using KeloUnsavedDraftNotes::Reason;

const VornUUID firstID = *VornUUID::parse("6F1C2B3A-0D4E-4F50-8A61-7B8C9D0E1F20");
const VornUUID secondID = *VornUUID::parse("0A1B2C3D-4E5F-4061-8728-394A5B6C7D8E");

class KeloUnsavedDraftNotesTest : public VornTempHomeTest {};

} // namespace

// Each reason is written and read back as it was; a line of the form before there were reasons reads as the
// first; a reason the program does not know, or a line without a vault after it, is skipped.
TEST_F(KeloUnsavedDraftNotesTest, EveryReasonReadsBackAndOlderLinesStillRead)
{
    for (const Reason reason :
         {Reason::draftNotWritten, Reason::draftUntitled, Reason::draftUnconfirmed, Reason::changeNotWritten}) {
        SCOPED_TRACE(static_cast<int>(reason));
        const std::vector<Note> notes = {Note{"/home/u/with\ttab.vornvault", firstID, VaultItemKind::sshKey, reason}};
        EXPECT_EQ(KeloUnsavedDraftNotes::parse(KeloUnsavedDraftNotes::format(notes)), notes);
    }
    const std::string id = firstID.string();
    struct Line {
        std::string text;
        std::vector<Note> read;
    };
    const std::vector<Line> lines = {
        {id + "\tlogin\t/v/a.vornvault\n", {Note{"/v/a.vornvault", firstID, VaultItemKind::login}}},
        {id + "\tlogin\tchange\t/v/a.vornvault\n",
         {Note{"/v/a.vornvault", firstID, VaultItemKind::login, Reason::changeNotWritten}}},
        {id + "\tlogin\tuntitled\t/v/a\tb\n", {Note{"/v/a\tb", firstID, VaultItemKind::login, Reason::draftUntitled}}},
        {id + "\tlogin\tsomething\t/v/a.vornvault\n", {}},
        {id + "\tlogin\tchange\n", {}},
        {id + "\tlogin\tchange\trelative\n", {}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(KeloUnsavedDraftNotes::parse(line.text), line.read);
    }
    // An older line is written as it was.
    EXPECT_EQ(KeloUnsavedDraftNotes::format({Note{"/v/a.vornvault", firstID, VaultItemKind::login}}),
              id + "\tlogin\t/v/a.vornvault\n");
}

// Added, removed and taken by vault, in their own folder beside the program's files: what is taken is gone, and
// the file goes with the last note.
TEST_F(KeloUnsavedDraftNotesTest, AddRemoveAndTakeKeepTheOtherVaultsNotes)
{
    const std::filesystem::path folder = KeloUnsavedDraftNotes::folderIn(root() / "data");
    EXPECT_EQ(folder.parent_path(), root() / "data");
    const Note a{"/v/a.vornvault", firstID, VaultItemKind::login, Reason::draftUnconfirmed};
    const Note b{"/v/b.vornvault", secondID, VaultItemKind::apiToken, Reason::changeNotWritten};
    KeloUnsavedDraftNotes::add(folder, {a, b});
    KeloUnsavedDraftNotes::add(folder, {a});
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{a, b}));
    KeloUnsavedDraftNotes::remove(folder, {a});
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{b}));
    KeloUnsavedDraftNotes::add(folder, {a});
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/v/b.vornvault"), (std::vector<Note>{b}));
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{a}));
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/v/a.vornvault"), (std::vector<Note>{a}));
    EXPECT_FALSE(std::filesystem::exists(folder / KeloUnsavedDraftNotes::fileName));
}
