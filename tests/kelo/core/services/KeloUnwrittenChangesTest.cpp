/*
 * Checks the records KeloUnwrittenChanges keeps on disk of a session's changes: a plain part that
 * can be listed without a key, followed by a part sealed under the vault's key. The path is keep,
 * which writes a file, entriesFor, which lists it by vault identity, open, which needs an entry
 * and the key, and crossOff, which removes it. Some tests go through these calls, others build
 * files by hand from the writer's own coding and spoil one thing in each. The last one scans the
 * heap for secrets left behind.
 */
#include "KeloUnwrittenChangesTestSupport.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "VornHeapScan.h"
#include "kelo/core/services/KeloUnwrittenChanges.h"

using namespace UnwrittenTest;
using KeloUnwrittenChanges::Entry;
using KeloUnwrittenChanges::Item;

namespace {

namespace fs = std::filesystem;

const std::string otherIdentity = "ffeeddccbbaa99887766554433221100";
// Ids with letters in them, so that their case shows.
constexpr std::uint8_t githubByte = 0xA1;
constexpr std::uint8_t deployByte = 0xA3;
constexpr std::uint8_t databaseByte = 0xA5;
// The id follows the byte alone, not the kind or title: deployID is made here from a login, yet it
// names the SSH key of the session below.
const VornUUID githubID = itemOf(VaultItemKind::login, "", githubByte).id;
const VornUUID deployID = itemOf(VaultItemKind::login, "", deployByte).id;
const VornUUID databaseID = itemOf(VaultItemKind::login, "", databaseByte).id;

// A base with four items and two folders, and a session that edited one, added one, deleted one for good, added
// and deleted another again, and added a folder.
Session sessionWithEveryKindOfTouch()
{
    // Ends with Database, GitHub, Token and Untouched in the document, since an added item goes to
    // the front. The tests below rely on that order and on the order of the touches: GitHub,
    // Database, Deploy key.
    Session session;
    session.document.vaultName = "Work Vault";
    session.document.createdAt = VornISO8601::parse("2025-05-05T05:05:05Z");
    session.document.updatedAt = session.document.createdAt;
    // Token and Untouched are not changed afterwards, so a record that carried either would hold
    // more than the touched items.
    session.document.items = {itemOf(VaultItemKind::login, "GitHub", githubByte),
                              itemOf(VaultItemKind::apiToken, "Token", 2),
                              itemOf(VaultItemKind::sshKey, "Deploy key", deployByte),
                              itemOf(VaultItemKind::secureNote, "Untouched", 4)};
    session.document.folders = {"Personal", "Work"};
    session.change(githubID, [](VaultItem& item) { item.password = "new-github-secret"; });
    session.add(itemOf(VaultItemKind::database, "Database", databaseByte));
    session.remove(deployID);
    // Added and removed within the session, this item leaves nothing to carry over, and the
    // records below must not name it.
    session.add(itemOf(VaultItemKind::login, "Short-lived", 6));
    session.remove(itemOf(VaultItemKind::login, "", 6).id);
    session.changeFolders([](std::vector<std::string>& folders) { folders.push_back("Added folder"); });
    return session;
}

std::string bytesOf(const fs::path& file)
{
    // Read as a string so that tests can search the file with find. Built from a range, it keeps
    // NUL bytes, which a sealed part may contain.
    const std::vector<std::uint8_t> bytes = VornTestFiles::readBytes(file);
    return std::string(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> toBytes(const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

// A record's file made by hand: the plain part, then `payload` sealed under `key`.
std::string sealed(const std::string& plain, const std::string& payload, const VaultSessionKey& key)
{
    // The plain part is not handed to the encryption. A plain part that disagrees with the sealed
    // one therefore still decrypts, and open has to find the difference by comparing the two;
    // several rows of the table below ask for that.
    const std::vector<std::uint8_t> envelope = VaultCryptoEngine::encryptRaw(toBytes(payload), key, systemRandom());
    return plain + std::string(envelope.begin(), envelope.end());
}

std::string payloadOf(const Session& session)
{
    // Works in two steps: the writer first says how many bytes it needs, then fills a buffer of
    // exactly that size. Rows below change this text before it is sealed, which keep gives no
    // chance to do.
    const KeloUnwrittenChanges::coding::PayloadWriter writer(identity, vaultFile, session.document, session.changes);
    std::string payload(writer.size(), '\0');
    writer.write(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(payload.data()), payload.size()));
    return payload;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // Only the first occurrence is changed. When the text is not there the test fails, for the row
    // would otherwise try the untouched record and say nothing about its fault.
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

fs::path recordPath(const fs::path& folder, char digit)
{
    // A name of the form the writer uses, with one digit repeated: 'a' gives "unwritten-", 32
    // times "a" and ".vornchange". Tests can thus place several files side by side without a
    // clash.
    return folder / ("unwritten-" + std::string(32, digit) + ".vornchange");
}

} // namespace

// Adds nothing to the shared fixture; the name of its own keeps these tests a suite apart from the
// merge tests.
class KeloUnwrittenChangesTest : public KeloUnwrittenChangesFixture {};

// Kept, listed and opened again: the plain part names the touched items by id and kind only, the sealed part
// gives back the touched items as the session holds them, their bases and the folders; crossed off, it is gone.
TEST_F(KeloUnwrittenChangesTest, ARecordReadsBackAsKeptAndIsGoneOnceCrossedOff)
{
    const Session session = sessionWithEveryKindOfTouch();
    const fs::path file =
        KeloUnwrittenChanges::keep(folder, identity, vaultFile, session.document, session.changes, *key, systemRandom());
    EXPECT_EQ(file.parent_path(), folder);
    // regex_match has to cover the whole name, so a prefix or a temporary's ending would fail
    // here.
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex("unwritten-[0-9a-f]{32}\\.vornchange")));
    EXPECT_EQ(VornTestFiles::modeOf(file), 0600U);
    EXPECT_EQ(VornTestFiles::modeOf(folder), 0700U);
    // The search goes over the whole file, so a secret would be found in the plain part as well as
    // in a sealed part that was not really encrypted.
    const std::string onDisk = bytesOf(file);
    for (const char* secret : {"GitHub", "new-github-secret", "Database", "Work Vault", "Added folder", "Personal"}) {
        EXPECT_EQ(onDisk.find(secret), std::string::npos) << secret;
    }

    // In the order of the touches, not of the document. Deploy key is named although the session
    // no longer holds it, and the folder change is not named at all.
    const std::vector<Item> named = {Item{githubID, VaultItemKind::login}, Item{databaseID, VaultItemKind::database},
                                     Item{deployID, VaultItemKind::sshKey}};
    const std::vector<Entry> entries = KeloUnwrittenChanges::entriesFor(folder, identity);
    ASSERT_EQ(entries, (std::vector<Entry>{Entry{file, identity, vaultFile, named}}));
    // The same file asked for under another vault's identity: the listing must filter by the
    // identity in the plain part.
    EXPECT_TRUE(KeloUnwrittenChanges::entriesFor(folder, otherIdentity).empty());

    const std::optional<KeloUnwrittenChanges::Record> record = KeloUnwrittenChanges::open(entries.front(), *key);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->session.vaultName, "Work Vault");
    EXPECT_EQ(record->session.createdAt, session.document.createdAt);
    EXPECT_EQ(record->session.folders, session.document.folders);
    // The touched items the session holds, in its order: the new one first.
    ASSERT_EQ(record->session.items.size(), 2U);
    EXPECT_EQ(record->session.items[0], session.document.items[0]);
    EXPECT_EQ(record->session.items[1], session.document.items[1]);
    // The sizes are asserted first, because the loop uses one index for both lists.
    ASSERT_EQ(record->changes.items().size(), session.changes.items().size());
    for (std::size_t i = 0; i < session.changes.items().size(); ++i) {
        EXPECT_EQ(record->changes.items()[i].id, session.changes.items()[i].id);
        // Bases are compared too: a merge needs them to tell what the session changed, and an
        // added item has none.
        EXPECT_EQ(record->changes.items()[i].base, session.changes.items()[i].base);
    }
    EXPECT_EQ(record->changes.baseFolders(), session.changes.baseFolders());

    KeloUnwrittenChanges::crossOff(file);
    // The second call finds no file and must pass quietly, so crossing off may be repeated.
    KeloUnwrittenChanges::crossOff(file);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(KeloUnwrittenChanges::entriesFor(folder, identity).empty());
    // A folder not there yet lists nothing.
    EXPECT_TRUE(KeloUnwrittenChanges::entriesFor(root() / "nowhere", identity).empty());
}

// Only the vault's key of the time the record was kept opens it: not the key of another password, nor the key of
// the same password under another salt (a new password set to the old text), nor a key zeroised at the lock. The
// plain part is still listed, so what it names can be said.
TEST_F(KeloUnwrittenChangesTest, OnlyTheKeyItWasSealedUnderOpensARecord)
{
    const Session session = sessionWithEveryKindOfTouch();
    // The returned path is dropped on purpose; the entry listed next carries it.
    static_cast<void>(KeloUnwrittenChanges::keep(folder, identity, vaultFile, session.document, session.changes, *key, systemRandom()));
    const std::vector<Entry> entries = KeloUnwrittenChanges::entriesFor(folder, identity);
    ASSERT_EQ(entries.size(), 1U);
    struct Case {
        const char* name;
        std::shared_ptr<VaultSessionKey> key;
        bool opens;
    };
    // Derived separately from the key in the first row, so wiping this one leaves that row's key
    // whole.
    const std::shared_ptr<VaultSessionKey> zeroised = keyOf("correct horse", 7);
    zeroised->zeroize();
    const std::vector<Case> cases = {
        {"the same password and salt, derived again", keyOf("correct horse", 7), true},
        {"another password", keyOf("new horse", 7), false},
        {"the same password under another salt", keyOf("correct horse", 8), false},
        {"a zeroised key", zeroised, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A wrong key has to come back as an empty optional. An exception would fail the test as
        // well.
        EXPECT_EQ(KeloUnwrittenChanges::open(entries.front(), *c.key).has_value(), c.opens);
    }
}

// Files in the records folder that are not what the writer writes: skipped when listed, or listed by their plain
// part and none when opened; never a crash. Built from a record the writer's own coding makes, so the one fault
// of each is the only one.
TEST_F(KeloUnwrittenChangesTest, HostileFilesAreSkippedOrDoNotOpen)
{
    const Session session = sessionWithEveryKindOfTouch();
    const std::string plain = KeloUnwrittenChanges::coding::formatPlain(identity, vaultFile, session.document, session.changes);
    const std::string payload = payloadOf(session);
    // The untouched record is the first row of the table. That it opens shows that the hand-made
    // form is right, so a later row fails for its own fault.
    const std::string record = sealed(plain, payload, *key);
    const std::string firstID = githubID.string();
    const std::string fifthID = databaseID.string();
    const std::string fileLine = *KeloUnwrittenChanges::coding::fileLine(vaultFile);
    std::string upperFileLine = fileLine;
    // Starts five characters in, after "file:", so that only the hex digits of the path are
    // raised. The cast to unsigned char is there because toupper is undefined for negative values.
    std::transform(upperFileLine.begin() + 5, upperFileLine.end(), upperFileLine.begin() + 5,
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // A record of the first form, without a file line, that names one item a hundred thousand
    // times. It is well formed as far as a listing can see, so it is listed, and must then fail to
    // open.
    std::string manyItems = "VKU1\nvault:" + identity + "\n";
    for (int i = 0; i < 100'000; ++i) {
        manyItems += firstID + "\tlogin\n";
    }
    // The empty line closes the item list. The 200 filler bytes stand for the envelope; the row
    // with 68 shows that fewer would keep the file out of the listing.
    manyItems += "\n" + std::string(200, 'x');
    // In the payload an empty line ends the touched items, then comes the length of the session
    // part in decimal on a line of its own, then that many bytes. Adding 2 steps over both line
    // breaks to the first digit.
    const std::size_t sessionSizeAt = payload.find("\n\n") + 2;
    const std::string sessionSize = payload.substr(sessionSizeAt, payload.find('\n', sessionSizeAt) - sessionSizeAt);
    // Cut out by its stated length, so the row that blanks it can keep the length line true and
    // spoil nothing but the document.
    const std::string sessionPart = payload.substr(payload.find('\n', sessionSizeAt) + 1, std::stoul(sessionSize));

    // opens is looked at only where listed is true, since without an entry there is nothing to
    // hand to open.
    struct Case {
        const char* name;
        std::string bytes;
        bool listed;
        bool opens;
    };
    // Faults in the plain part's form keep a file out of the listing; faults that show only once
    // the seal is undone leave it listed but not opened. The path is written as hex pairs:
    // "file:78" is the relative path "x", and 2 * 4096 + 2 digits spell 4097 bytes. VKU2 demands a
    // file line and VKU1 forbids one, so swapping the magic alone is a fault, while the first-form
    // row also takes the line out of both parts.
    const std::vector<Case> cases = {
        {"the writer's own", record, true, true},
        {"empty", "", false, false},
        {"another magic", replaced(record, "VKU2", "VKU3"), false, false},
        {"a record of the first form, which names no file",
         sealed(replaced(replaced(plain, "VKU2", "VKU1"), fileLine + "\n", ""), replaced(payload, fileLine + "\n", ""),
                *key),
         true, true},
        {"the first form with a file line", replaced(record, "VKU2", "VKU1"), false, false},
        {"no file line", replaced(record, fileLine + "\n", ""), false, false},
        {"a file in upper-case hex digits", replaced(record, fileLine, upperFileLine), false, false},
        {"a file that is not absolute", replaced(record, fileLine, "file:78"), false, false},
        {"a file line longer than any path", replaced(record, fileLine, "file:" + std::string(2 * 4096 + 2, '2')), false,
         false},
        {"the plain part naming another file than the sealed one",
         replaced(record, fileLine, *KeloUnwrittenChanges::coding::fileLine("/vaults/other.vornvault")), true, false},
        {"the plain part only", plain, false, false},
        {"the plain part cut", plain.substr(0, plain.size() - 1), false, false},
        {"an envelope too short for one", plain + std::string(68, 'x'), false, false},
        {"an identity in upper case", replaced(record, "vault:" + identity, "vault:00112233445566778899AABBCCDDEEFF"),
         false, false},
        {"an id in lower case", replaced(record, firstID, githubID.lowercaseString()),
         false, false},
        {"an unknown kind", replaced(record, "\tlogin\n", "\tlogon\n"), false, false},
        {"lines ended by CR LF", replaced(record, "\tlogin\n", "\tlogin\r\n"), false, false},
        {"a line longer than any item's", replaced(record, "\tlogin\n", "\tlogin" + std::string(100, ' ') + "\n"),
         false, false},
        {"a flipped byte in the sealed part", [&] {
             std::string bytes = record;
             // Sixty bytes into the envelope, clear of the plain part. Flipping the lowest bit is
             // certain to change the byte, whatever its value was.
             bytes[plain.size() + 60] = static_cast<char>(bytes[plain.size() + 60] ^ 1);
             return bytes;
         }(), true, false},
        {"the sealed part cut", record.substr(0, record.size() - 1), true, false},
        {"the plain part naming another kind", replaced(record, "\tdatabase\n", "\tapiToken\n"), true, false},
        {"the plain part naming one item fewer", replaced(record, fifthID + "\tdatabase\n", ""), true, false},
        {"a hundred thousand items named over no record", manyItems, true, false},
        {"another vault's record under this vault's plain part",
         sealed(plain, replaced(payload, "vault:" + identity, "vault:" + otherIdentity), *key), true, false},
        {"a session part length with a leading zero",
         sealed(plain, replaced(payload, "\n" + sessionSize + "\n", "\n0" + sessionSize + "\n"), *key), true, false},
        {"a session part length past the end",
         sealed(plain, replaced(payload, "\n" + sessionSize + "\n", "\n" + std::to_string(payload.size()) + "\n"),
                *key),
         true, false},
        {"a session part length that is no number",
         sealed(plain, replaced(payload, "\n" + sessionSize + "\n", "\n12a\n"), *key), true, false},
        {"a session part that is not a document",
         sealed(plain, replaced(payload, sessionPart, std::string(sessionPart.size(), ' ')), *key), true, false},
        {"a base part that is not a document", sealed(plain, payload.substr(0, payload.size() - 1), *key), true,
         false},
        {"an item touched twice",
         sealed(plain, replaced(payload, fifthID + "\tnew\n", fifthID + "\tnew\n" + fifthID + "\tnew\n"), *key), true,
         false},
        {"a session item not touched",
         sealed(plain, replaced(payload, fifthID + "\tnew\n", itemOf(VaultItemKind::login, "", 9).id.string() + "\tnew\n"),
                *key),
         true, false},
        {"a base said to be none", sealed(plain, replaced(payload, firstID + "\tbase\n", firstID + "\tnew\n"), *key),
         true, false},
        {"another mark than base or new",
         sealed(plain, replaced(payload, fifthID + "\tnew\n", fifthID + "\tnewer\n"), *key), true, false},
        {"base folders not said to be recorded", sealed(plain, replaced(payload, "folders\n", "no folders\n"), *key),
         true, false},
        {"the list of touched items not closed", sealed(plain, replaced(payload, "\n\n", "\n"), *key), true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts with an empty folder, or the file of the row before could be counted in
        // the listing.
        fs::remove_all(folder);
        fs::create_directories(folder);
        // The name is a good one in every row, so the contents alone decide.
        VornTestFiles::writeBytes(recordPath(folder, 'a'), toBytes(c.bytes));
        const std::vector<Entry> entries = KeloUnwrittenChanges::entriesFor(folder, identity);
        // An assertion, since front() below needs an entry; a failure ends the test at this row.
        ASSERT_EQ(entries.size(), c.listed ? 1U : 0U);
        if (c.listed) {
            // Opened with the very key the hand-made records were sealed under, so a refusal comes
            // from the bytes and not from the key.
            EXPECT_EQ(KeloUnwrittenChanges::open(entries.front(), *key).has_value(), c.opens);
        }
    }
}

// Only regular files of the right name are records: a link (even to a good record), a FIFO (which must not hold
// the listing up), a folder and the writer's unfinished temporaries are passed over. A record replaced by a link
// after it was listed does not open.
TEST_F(KeloUnwrittenChangesTest, LinksFifosFoldersAndOtherNamesAreNotRecords)
{
    const Session session = sessionWithEveryKindOfTouch();
    // Kept outside the folder under test, so that the link and the copies below all lead to a
    // record that would open if its place and name were right.
    const fs::path good =
        KeloUnwrittenChanges::keep(root() / "elsewhere", identity, vaultFile, session.document, session.changes, *key, systemRandom());
    fs::create_directories(folder);
    fs::create_symlink(good, recordPath(folder, 'a'));
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so a listing that opened it that way would hang.
    ASSERT_EQ(::mkfifo(recordPath(folder, 'b').c_str(), 0600), 0);
    fs::create_directory(recordPath(folder, 'c'));
    // One digit too few, capital digits, the leading dot and ending of a temporary, and a trailing
    // tilde. Each is a copy of the good record, so only its name can rule it out.
    for (const std::string& name : {std::string("unwritten-") + std::string(31, 'd') + ".vornchange",
                                    std::string("unwritten-") + std::string(32, 'D') + ".vornchange",
                                    std::string(".unwritten-") + std::string(32, 'e') + ".vornchange.0123456789abcdef.tmp",
                                    std::string("unwritten-") + std::string(32, 'f') + ".vornchange~"}) {
        fs::copy_file(good, folder / name);
    }
    EXPECT_TRUE(KeloUnwrittenChanges::entriesFor(folder, identity).empty());

    // Also the counterpart to the empty listing above: in its own folder, under its own name, the
    // same record is found.
    const std::vector<Entry> listed = KeloUnwrittenChanges::entriesFor(good.parent_path(), identity);
    ASSERT_EQ(listed.size(), 1U);
    const fs::path moved = good.parent_path() / "moved";
    // The entry still holds the old path, and the link there leads to the same bytes. Open must
    // therefore look again at what kind of file the path is now, not go by what the listing saw.
    fs::rename(good, moved);
    fs::create_symlink(moved, good);
    EXPECT_FALSE(KeloUnwrittenChanges::open(listed.front(), *key).has_value());
}

// Several records of one vault are listed oldest first, as their changes were made.
TEST_F(KeloUnwrittenChangesTest, RecordsAreListedOldestFirst)
{
    const Session session = sessionWithEveryKindOfTouch();
    std::vector<fs::path> kept;
    for (int i = 0; i < 3; ++i) {
        // The same session kept three times gives three files; a later record does not replace an
        // earlier one.
        kept.push_back(KeloUnwrittenChanges::keep(folder, identity, vaultFile, session.document, session.changes, *key, systemRandom()));
    }
    // Their times set apart, against the name order.
    const auto now = fs::file_time_type::clock::now();
    // Three, one and two hours ago, so the oldest first is kept[0], kept[2], kept[1]. That is not
    // the order of writing either, so a listing in that order would fail too.
    fs::last_write_time(kept[0], now - std::chrono::hours(3));
    fs::last_write_time(kept[1], now - std::chrono::hours(1));
    fs::last_write_time(kept[2], now - std::chrono::hours(2));
    const std::vector<Entry> entries = KeloUnwrittenChanges::entriesFor(folder, identity);
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[0].file, kept[0]);
    EXPECT_EQ(entries[1].file, kept[2]);
    EXPECT_EQ(entries[2].file, kept[1]);
}

// The largest items a vault holds (attachments at their limit) are kept and read back whole.
TEST_F(KeloUnwrittenChangesTest, ARecordOfFiftyMegabytesOfAttachmentsReadsBack)
{
    Session session;
    session.document.vaultName = "Files";
    VaultItem files = itemOf(VaultItemKind::secureNote, "Scans", 1);
    for (std::uint8_t i = 0; i < 5; ++i) {
        VaultAttachment attachment;
        // Bytes 0x40 to 0x44 give each attachment an id of its own, apart from the item's, which
        // is made from 1.
        attachment.id = itemOf(VaultItemKind::login, "", static_cast<std::uint8_t>(0x40 + i)).id;
        attachment.filename = "scan-" + std::to_string(i) + ".pdf";
        attachment.mimeType = "application/pdf";
        attachment.data.resize(VaultAttachment::maxFileSizeBytes);
        for (std::size_t b = 0; b < attachment.data.size(); ++b) {
            // Varies along the data instead of repeating one byte: for i = 0 it begins 0, 16, 32,
            // 49 (131, 262 and 393 shifted right by 3). Bytes out of place are thus more likely to
            // show than in a constant filling.
            attachment.data[b] = static_cast<std::uint8_t>((b * 131 + i) >> 3);
        }
        attachment.sizeBytes = static_cast<std::int64_t>(attachment.data.size());
        // Not computed from the data; the test only asks that this text comes back as it was
        // given.
        attachment.sha256 = std::string(64, 'a');
        files.attachments.push_back(std::move(attachment));
    }
    session.add(files);
    const KeloUnwrittenChanges::Record record = roundTrip(session);
    ASSERT_EQ(record.session.items.size(), 1U);
    // Compares the whole item, attachment bytes included, with the copy kept here.
    EXPECT_EQ(record.session.items.front(), files);
}

// What a record holds of the session's secrets (an item's password, a base item's notes, a folder's name) is
// overwritten once the writer is done with it, and once the opened record goes.
TEST_F(KeloUnwrittenChangesTest, TheSecretsOfARecordAreOverwrittenWhenItsWriterAndReaderAreDone)
{
    // Each marker is given in two halves, so the joined text comes into being only in the strings
    // planted below and the scan does not count the literals.
    const VornHeapScan::Canary canaries[] = {
        {"password", "kunwritten-pass-", "q8w2e6r4"},
        {"base notes", "kunwritten-base-", "z1x7c3v9"},
        {"folder", "kunwritten-fold-", "m5n2b8v4"},
    };
    // The marker follows 32 dots, which makes the string too long to be stored inside the string
    // object and keeps the marker off the start of its heap block. The full text is 32 + 16 + 8 =
    // 56 characters, within the 96 reserved, so joining the halves never moves it and leaves no
    // stray copy.
    const auto planted = [](const VornHeapScan::Canary& canary) {
        std::string secret(32, '.');
        secret.reserve(96);
        secret += canary.first;
        secret += canary.second;
        return secret;
    };
    {
        Session session;
        session.document.vaultName = "Vault";
        session.document.items = {itemOf(VaultItemKind::login, "One", 1)};
        {
            std::string notes = planted(canaries[1]);
            session.document.items[0].notes = notes;
            // The item has its own copy by now. This local one must be wiped, or the final scan
            // would find the test's own leftovers.
            vornSecureWipe(notes);
        }
        session.change(session.document.items[0].id, [&](VaultItem& item) {
            std::string password = planted(canaries[0]);
            item.password = password;
            vornSecureWipe(password);
            // The notes go from the session's item but stay in the base recorded for the change,
            // so this marker tests the base part of the record.
            vornSecureWipe(item.notes);
        });
        session.changeFolders([&](std::vector<std::string>& folders) {
            std::string folderName = planted(canaries[2]);
            folders.push_back(folderName);
            vornSecureWipe(folderName);
        });
        const fs::path file =
            KeloUnwrittenChanges::keep(folder, identity, vaultFile, session.document, session.changes, *key, systemRandom());
        std::optional<KeloUnwrittenChanges::Record> record =
            KeloUnwrittenChanges::open(KeloUnwrittenChanges::entriesFor(folder, identity).at(0), *key);
        ASSERT_TRUE(record.has_value());
        for (const VornHeapScan::Canary& canary : canaries) {
            // Guards the zeros expected at the end: if the scan could not see a marker that is
            // certainly in memory, finding none later would prove nothing.
            ASSERT_GT(VornHeapScan::find(canary).utf8, 0U) << canary.field << ": the scan does not see it";
        }
        // What the session holds goes the way the session wipes it; only the record's own copies are asked about.
        session.changes.clear();
        session.document.items.clear();
        for (std::string& folderName : session.document.folders) {
            vornSecureWipe(folderName);
        }
        for (const VornHeapScan::Canary& canary : canaries) {
            // The session's copies are gone at this point, so a marker found now shows that the
            // record has one of its own to wipe.
            EXPECT_GT(VornHeapScan::find(canary).utf8, 0U) << canary.field << ": held by the opened record";
        }
        // The record goes before the scan below, and the session with the rest of the block right
        // after it.
        record.reset();
    }
    for (const VornHeapScan::Canary& canary : canaries) {
        // Zero for the whole heap, so it covers the buffers keep and open worked with as well as
        // the record itself.
        EXPECT_EQ(VornHeapScan::find(canary).utf8, 0U) << canary.field;
    }
}
