#include "kelo/core/services/KeloUnsavedDraftNotes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "VornTestEnvironment.h"
#include "vornkit/core/VornISO8601.h"

namespace {

using KeloUnsavedDraftNotes::Note;
using KeloUnsavedDraftNotes::Reason;

const VornUUID firstID = *VornUUID::parse("6F1C2B3A-0D4E-4F50-8A61-7B8C9D0E1F20");
const VornUUID secondID = *VornUUID::parse("0A1B2C3D-4E5F-4061-8728-394A5B6C7D8E");

const std::string firstVault = "0123456789abcdef0123456789abcdef";
const std::string secondVault = "fedcba9876543210fedcba9876543210";

class KeloUnsavedDraftNotesTest : public VornTempHomeTest {};

Note note(const std::string& vault, const VornUUID& id, VaultItemKind kind, Reason reason = Reason::draftNotWritten,
          const std::string& identity = {})
{
    return Note{vault, id, kind, reason, identity};
}

// How a build from before the identity reads a line and writes it back: the fields after the reason, whatever
// they hold, are the path.
std::string olderBuildRewrites(const std::string& line)
{
    const std::size_t first = line.find('\t');
    const std::size_t second = line.find('\t', first + 1);
    std::string rest = line.substr(second + 1, line.size() - second - 2);
    std::string reason;
    if (rest.front() != '/') {
        reason = rest.substr(0, rest.find('\t') + 1);
        rest = rest.substr(reason.size());
    }
    EXPECT_EQ(rest.front(), '/') << "an older build reads a path here";
    return line.substr(0, second + 1) + reason + rest + "\n";
}

VaultDocument document(const std::string& name, const std::string& created)
{
    VaultDocument made;
    made.vaultName = name;
    made.createdAt = VornISO8601::parse(created);
    made.updatedAt = made.createdAt;
    return made;
}

} // namespace

// Each reason is written and read back as it was; a line of the form before there were reasons reads as the
// first; a reason the program does not know, or a line without a vault after it, is skipped.
TEST_F(KeloUnsavedDraftNotesTest, EveryReasonReadsBackAndOlderLinesStillRead)
{
    for (const Reason reason :
         {Reason::draftNotWritten, Reason::draftUntitled, Reason::draftUnconfirmed, Reason::changeNotWritten,
          Reason::changeKeptUnderOldPassword}) {
        SCOPED_TRACE(static_cast<int>(reason));
        const std::vector<Note> notes = {note("/home/u/with\ttab.vornvault", firstID, VaultItemKind::sshKey, reason)};
        EXPECT_EQ(KeloUnsavedDraftNotes::parse(KeloUnsavedDraftNotes::format(notes)), notes);
    }
    const std::string id = firstID.string();
    struct Line {
        std::string text;
        std::vector<Note> read;
    };
    const std::vector<Line> lines = {
        {id + "\tlogin\t/v/a.vornvault\n", {note("/v/a.vornvault", firstID, VaultItemKind::login)}},
        {id + "\tlogin\tchange\t/v/a.vornvault\n",
         {note("/v/a.vornvault", firstID, VaultItemKind::login, Reason::changeNotWritten)}},
        {id + "\tlogin\tuntitled\t/v/a\tb\n", {note("/v/a\tb", firstID, VaultItemKind::login, Reason::draftUntitled)}},
        {id + "\tlogin\tsomething\t/v/a.vornvault\n", {}},
        {id + "\tlogin\tchange\n", {}},
        {id + "\tlogin\tchange\trelative\n", {}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(KeloUnsavedDraftNotes::parse(line.text), line.read);
    }
    // An older line is written as it was.
    EXPECT_EQ(KeloUnsavedDraftNotes::format({note("/v/a.vornvault", firstID, VaultItemKind::login)}),
              id + "\tlogin\t/v/a.vornvault\n");
}

// Added, removed and taken by vault, in their own folder beside the program's files: what is taken is gone, and
// the file goes with the last note.
TEST_F(KeloUnsavedDraftNotesTest, AddRemoveAndTakeKeepTheOtherVaultsNotes)
{
    const std::filesystem::path folder = KeloUnsavedDraftNotes::folderIn(root() / "data");
    EXPECT_EQ(folder.parent_path(), root() / "data");
    const Note a = note("/v/a.vornvault", firstID, VaultItemKind::login, Reason::draftUnconfirmed);
    const Note b = note("/v/b.vornvault", secondID, VaultItemKind::apiToken, Reason::changeNotWritten);
    KeloUnsavedDraftNotes::add(folder, {a, b});
    KeloUnsavedDraftNotes::add(folder, {a});
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{a, b}));
    KeloUnsavedDraftNotes::remove(folder, {a});
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{b}));
    KeloUnsavedDraftNotes::add(folder, {a});
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/v/b.vornvault", firstVault), (std::vector<Note>{b}));
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{a}));
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/v/a.vornvault", firstVault), (std::vector<Note>{a}));
    EXPECT_FALSE(std::filesystem::exists(folder / KeloUnsavedDraftNotes::fileName));
}

// A note carries its vault's identity after the path, in a field an older build reads as the end of the path and
// writes back unchanged; read here, the field is taken off the path again.
TEST_F(KeloUnsavedDraftNotesTest, TheIdentityFollowsThePathInAFieldOlderBuildsKeep)
{
    const std::string id = firstID.string();
    for (const Reason reason :
         {Reason::draftNotWritten, Reason::draftUntitled, Reason::draftUnconfirmed, Reason::changeNotWritten,
          Reason::changeKeptUnderOldPassword}) {
        SCOPED_TRACE(static_cast<int>(reason));
        const std::vector<Note> notes = {
            note("/home/u/with\ttab.vornvault", firstID, VaultItemKind::sshKey, reason, firstVault)};
        const std::string text = KeloUnsavedDraftNotes::format(notes);
        EXPECT_EQ(KeloUnsavedDraftNotes::parse(text), notes);
        EXPECT_TRUE(text.ends_with("/home/u/with\ttab.vornvault\tvault:" + firstVault + "\n")) << text;
        EXPECT_EQ(olderBuildRewrites(text), text);
    }
    struct Line {
        std::string text;
        std::vector<Note> read;
    };
    const std::string upper = "0123456789ABCDEF0123456789ABCDEF";
    const std::vector<Line> lines = {
        {id + "\tlogin\t/v/a\tvault:" + firstVault + "\n",
         {note("/v/a", firstID, VaultItemKind::login, Reason::draftNotWritten, firstVault)}},
        // Only the last field is the identity; one before it is part of the path.
        {id + "\tlogin\tchange\t/v/a\tvault:" + firstVault + "\tvault:" + secondVault + "\n",
         {note("/v/a\tvault:" + firstVault, firstID, VaultItemKind::login, Reason::changeNotWritten, secondVault)}},
        // Not exactly the field: the path of an older build's note.
        {id + "\tlogin\t/v/a\tvault:" + upper + "\n", {note("/v/a\tvault:" + upper, firstID, VaultItemKind::login)}},
        {id + "\tlogin\t/v/a\tvault:" + firstVault.substr(1) + "\n",
         {note("/v/a\tvault:" + firstVault.substr(1), firstID, VaultItemKind::login)}},
        {id + "\tlogin\t/v/a\tvault:" + firstVault + "0\n",
         {note("/v/a\tvault:" + firstVault + "0", firstID, VaultItemKind::login)}},
        {id + "\tlogin\t/v/a vault:" + firstVault + "\n",
         {note("/v/a vault:" + firstVault, firstID, VaultItemKind::login)}},
        {id + "\tlogin\t/v/a\tVAULT:" + firstVault + "\n",
         {note("/v/a\tVAULT:" + firstVault, firstID, VaultItemKind::login)}},
        // An identity without a path, or with a relative one, is no note.
        {id + "\tlogin\tvault:" + firstVault + "\n", {}},
        {id + "\tlogin\tchange\tvault:" + firstVault + "\n", {}},
        {id + "\tlogin\tchange\t\tvault:" + firstVault + "\n", {}},
        {id + "\tlogin\tchange\trelative\tvault:" + firstVault + "\n", {}},
        {id + "\tlogin\tvault:" + firstVault + "\t/v/a\n", {}},
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.text);
        EXPECT_EQ(KeloUnsavedDraftNotes::parse(line.text), line.read);
    }
    // Never written so that it would read back as another note.
    EXPECT_EQ(KeloUnsavedDraftNotes::format({note("/v/a\tvault:" + firstVault, firstID, VaultItemKind::login)}), "");
    EXPECT_EQ(KeloUnsavedDraftNotes::format({note("/v/a", firstID, VaultItemKind::login, Reason::draftNotWritten, upper)}),
              "");
}

// The identity stays with the vault through every save, merge and password change (its items, folders and last
// change time), and differs for another vault: another name or another creation time. Only hex digits of a digest
// reach the disk, never the name; the value is the same in every build, or notes written by one would not be found
// by the next.
TEST_F(KeloUnsavedDraftNotesTest, TheIdentityFollowsTheVaultsCreationAndNameOnly)
{
    const VaultDocument vault = document("Work Vault", "2026-01-02T03:04:05Z");
    const std::string identity = KeloUnsavedDraftNotes::vaultIdentity(vault);
    // SHA-256 of "VornKelo vault identity\n2026-01-02T03:04:05Z\nWork Vault", its first 16 bytes.
    EXPECT_EQ(identity, "1b798cd392ec9b40654c28763c0ff5ff");
    VaultDocument saved = vault;
    saved.updatedAt += std::chrono::hours(100);
    saved.folders = {"Elsewhere"};
    saved.items.resize(2);
    EXPECT_EQ(KeloUnsavedDraftNotes::vaultIdentity(saved), identity);
    EXPECT_NE(KeloUnsavedDraftNotes::vaultIdentity(document("Work Vault", "2026-01-02T03:04:06Z")), identity);
    EXPECT_NE(KeloUnsavedDraftNotes::vaultIdentity(document("Work vault", "2026-01-02T03:04:05Z")), identity);
    // The name after the date cannot be mistaken for a part of it.
    EXPECT_NE(KeloUnsavedDraftNotes::vaultIdentity(document("", "2026-01-02T03:04:05Z")),
              KeloUnsavedDraftNotes::vaultIdentity(document("\n", "2026-01-02T03:04:05Z")));
    const std::vector<Note> notes = {
        note("/v/a.vornvault", firstID, VaultItemKind::login, Reason::draftNotWritten, identity)};
    EXPECT_EQ(KeloUnsavedDraftNotes::format(notes).find("Work"), std::string::npos);
}

// Taken at an unlock: a note with an identity by that identity wherever the vault lies now, never by the path it
// was noted at; a note of an older build by its path.
TEST_F(KeloUnsavedDraftNotesTest, TakeFindsANotesVaultByItsIdentityAndAnOlderNoteByPath)
{
    const std::filesystem::path folder = KeloUnsavedDraftNotes::folderIn(root() / "data");
    const Note moved = note("/v/a.vornvault", firstID, VaultItemKind::login, Reason::changeNotWritten, firstVault);
    const Note older = note("/v/a.vornvault", secondID, VaultItemKind::apiToken, Reason::draftNotWritten);
    KeloUnsavedDraftNotes::add(folder, {moved, older});
    // Another vault now at that path: only the older note, which knows no more than the path.
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/v/a.vornvault", secondVault), (std::vector<Note>{older}));
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/v/b.vornvault", secondVault), (std::vector<Note>{}));
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), (std::vector<Note>{moved}));
    EXPECT_EQ(KeloUnsavedDraftNotes::take(folder, "/elsewhere/renamed.vornvault", firstVault),
              (std::vector<Note>{moved}));
    EXPECT_FALSE(std::filesystem::exists(folder / KeloUnsavedDraftNotes::fileName));
}

// As many notes as are kept, each of the longest path kept, are written and read back whole: the file is never
// too large for its reader.
TEST_F(KeloUnsavedDraftNotesTest, TheLargestFileWrittenIsRead)
{
    const std::filesystem::path folder = KeloUnsavedDraftNotes::folderIn(root() / "data");
    std::vector<Note> notes;
    for (std::size_t i = 0; i < KeloUnsavedDraftNotes::maximumNotes; ++i) {
        std::string path = "/" + std::to_string(i) + "/";
        path.resize(KeloUnsavedDraftNotes::maximumPathBytes, 'p');
        notes.push_back(note(path, VornUUID::random(), VaultItemKind::paymentCard, Reason::draftUnconfirmed, firstVault));
    }
    KeloUnsavedDraftNotes::write(folder, notes);
    EXPECT_EQ(KeloUnsavedDraftNotes::read(folder), notes);
    // A longer path is not kept: it would not be read back.
    std::string longer(KeloUnsavedDraftNotes::maximumPathBytes + 1, 'p');
    longer.front() = '/';
    EXPECT_EQ(KeloUnsavedDraftNotes::format({note(longer, firstID, VaultItemKind::login)}), "");
}
