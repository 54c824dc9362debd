// The largest documents each of the program's writers can produce (every import at each of its per-item caps, the
// editor at its limits, many items up to the import's item limit) are saved and open again, on the one-pass
// decoding and on the exact decoding: what the program writes, it reads. The format did not change, so the same
// documents stand for vaults written by earlier builds.
#include "SystemSources.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "ImportTestSupport.h"
#include "VornHeapPeak.h"
#include "kelo/core/crypto/VaultCryptoEngine.h"
#include "kelo/core/models/VaultDecodingBudget.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentDecoding.h"
#include "kelo/core/models/VaultDocumentExactDecoder.h"
#include "kelo/core/models/VaultDocumentFastDecoder.h"
#include "kelo/core/models/VaultItemLimits.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"

using namespace ImportTestSupport;

namespace {

constexpr std::size_t most = VaultItemLimits::maxImportedParts;
constexpr std::size_t itemLimit = VaultItemLimits::maxImportItems;
// Nothing moves this clock, so whatever reads it here sees importTime, the time documentOf also
// gives the document.
const ManualClock shapesClock{importTime};

// Puts the separator between neighbours only, so the text fits inside a JSON array:
// repeated(number, 3) gives 0,1,2, and a count of zero gives an empty string.
std::string repeated(const std::function<std::string(std::size_t)>& part, std::size_t count,
                     std::string_view separator = ",")
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += separator;
        }
        text += part(i);
    }
    return text;
}

std::string number(std::size_t i) { return std::to_string(i); }

// Each import is given one part more than it keeps, so every record is cut to the cap.
std::vector<VaultItem> csvRows(std::size_t rows, std::size_t tags, std::string_view tag)
{
    // The tags are joined by commas, which also separate the columns, so the quotes are what keep
    // them in one cell.
    const std::string tagCell = "\"" + repeated([&](std::size_t) { return std::string(tag); }, tags) + "\"";
    std::string text = "title,username,password,url,notes,tags\n";
    for (std::size_t row = 0; row < rows; ++row) {
        text += "Item " + number(row) + ",user,pw,https://example.com/" + number(row) + ",," + tagCell + "\n";
    }
    return ImportExportEngine::importCSVReport(text, shapesClock, systemRandom()).items;
}

std::vector<VaultItem> bitwardenRecords(std::size_t records)
{
    const std::string fields = repeated([](std::size_t) { return std::string(R"({"name":"f"})"); }, most + 1);
    const std::string json =
        R"({"folders":[{"id":"a","name":"Work"}],"items":[)" +
        repeated([&](std::size_t i) { return R"({"type":1,"folderId":"a","name":"B)" + number(i) + R"(","fields":[)" + fields + "]}"; },
                 records) +
        "]}";
    return ImportExportEngine::importBitwardenJSONReport(json, shapesClock, systemRandom()).items;
}

std::vector<VaultItem> keePassEntries(std::size_t entries)
{
    // Keys run from K0 up to K followed by the cap, so no two strings of an entry share one. The
    // separator is empty because the elements stand side by side; the tags share a single element
    // and are split by semicolons.
    const std::string strings =
        repeated([](std::size_t i) { return "<String><Key>K" + number(i) + "</Key><Value></Value></String>"; }, most + 1, "");
    const std::string tags = "<Tags>" + repeated([](std::size_t) { return std::string("t"); }, most + 1, ";") + "</Tags>";
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Root><Group><Name>Root</Name>" +
        repeated([&](std::size_t i) { return "<Entry><String><Key>Title</Key><Value>E" + number(i) + "</Value></String>" + strings + tags + "</Entry>"; },
                 entries, "") +
        "</Group></Root></KeePassFile>";
    return ImportExportEngine::importKeePassXMLReport(bytesOf(xml), shapesClock, systemRandom()).items;
}

std::vector<VaultItem> onePasswordItems(std::size_t items)
{
    // What repeats here is the section, each with one field. The closing brackets end the
    // sections, the details and the item, so the text is a complete object that can be repeated as
    // it is.
    const std::string item =
        R"({"overview":{"title":"O","tags":[)" + repeated([](std::size_t) { return std::string("\"t\""); }, most + 1) +
        R"(]},"details":{"sections":[)" +
        repeated([](std::size_t) { return std::string(R"({"fields":[{"title":"S","value":{"string":""}}]})"); }, most + 1) +
        "]}}";
    const std::string json = R"({"items":[)" + repeated([&](std::size_t) { return item; }, items) + "]}";
    return ImportExportEngine::importOnePasswordJSONReport(bytesOf(json), shapesClock, systemRandom()).items;
}

// A .env bundle of the largest text a paste or an import takes, in the shortest entries.
std::vector<VaultItem> dotEnvBundle()
{
    std::string text;
    // An entry takes at most six bytes (K999, the equals sign and the newline) and is added only
    // while more than eight are free, so the text never passes the maximum. The loop stops with
    // three to eight bytes left.
    for (std::size_t i = 0; text.size() + 8 < SSHKeyAndEnvService::maximumEnvFileBytes; ++i) {
        // The remainder keeps names to three digits: entry 1000 is K0 again, and entries stay
        // short however many there are.
        text += "K" + number(i % 1000) + "=\n";
    }
    VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, "Env", SecretEnvironment::development, shapesClock,
                                        systemRandom());
    item.envEntries = ImportExportEngine::parseDotEnv(text, systemRandom());
    return {std::move(item)};
}

// The editor sets no count on tags or custom fields; it keeps twenty old passwords and attachments of 10 MiB.
std::vector<VaultItem> editorItems()
{
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "Edited", SecretEnvironment::personal, shapesClock,
                                        systemRandom());
    for (std::size_t i = 0; i < VaultItem::maxPasswordHistory; ++i) {
        item.passwordHistory.push_back({VornUUID::random(systemRandom()), "", importTime});
    }
    for (std::size_t i = 0; i < 5 * most; ++i) {
        item.tags.push_back("t");
        item.customFields.push_back({VornUUID::random(systemRandom()), "", "", false});
    }
    VaultItem attached = VaultItem::makeNew(VaultItemKind::secureNote, "Attached", SecretEnvironment::personal, shapesClock,
                                            systemRandom());
    VaultAttachment attachment;
    attachment.id = VornUUID::random(systemRandom());
    attachment.filename = "a.bin";
    attachment.mimeType = std::string(VaultAttachment::defaultMimeType);
    attachment.data.assign(std::size_t{10} << 20, 0x5A);
    // Read after the assign, so the recorded size is the real 10,485,760 bytes.
    attachment.sizeBytes = static_cast<std::int64_t>(attachment.data.size());
    attachment.addedAt = importTime;
    attached.attachments.push_back(std::move(attachment));
    return {std::move(item), std::move(attached)};
}

std::vector<VaultItem> plainItems(std::size_t count, std::size_t tags, std::string_view tag)
{
    std::vector<VaultItem> items;
    items.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        VaultItem item = VaultItem::makeNew(VaultItemKind::login, "", SecretEnvironment::personal, shapesClock, systemRandom());
        item.tags.assign(tags, std::string(tag));
        items.push_back(std::move(item));
    }
    return items;
}

// The braces fill the members in declaration order. The second folder has an empty name, so
// comparing with the decoded document covers that as well.
VaultDocument documentOf(std::vector<VaultItem> items)
{
    return VaultDocument{1, "Shapes", importTime, importTime, std::move(items), {"Work", ""}};
}

} // namespace

// Each case is built, checked for its item count and against the decoding budget, sent through
// encryption and back, and then decoded as bare text by each decoder under a heap measurement.
// Calling the exact decoder directly makes it run even on text that the one-pass decoder can read.
TEST(VaultWriterShapesTest, TheLargestDocumentsEachWriterMakesSaveAndOpenOnBothPaths)
{
    // The items come from functions, so a case's document is built in its own turn of the loop and
    // gone before the next; count is the number of items it must hold.
    const struct {
        const char* name;
        std::function<std::vector<VaultItem>()> items;
        std::size_t count;
    } cases[] = {
        {"CSV rows of the most tags", [] { return csvRows(800, most + 1, "t1"); }, 800},
        {"Bitwarden records of the most custom fields", [] { return bitwardenRecords(300); }, 300},
        {"KeePass entries of the most strings and tags", [] { return keePassEntries(300); }, 300},
        {"1Password items of the most tags and section fields", [] { return onePasswordItems(300); }, 300},
        {".env bundle of the largest text", dotEnvBundle, 1},
        {"the editor at its limits", editorItems, 2},
        {"items of a thousand tags", [] { return plainItems(2000, most, "tag-0001"); }, 2000},
        {"items of eight short tags up to the item limit", [] { return plainItems(itemLimit, 8, "ab"); }, itemLimit},
    };
    const auto key = VaultCryptoEngine::deriveSessionKey("pw", std::nullopt, VaultCryptoEngine::minimumKDFRounds,
                                                         systemRandom());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const VaultDocument document = documentOf(c.items());
        // Fatal, because with records dropped the document would no longer be the shape under
        // test, and the checks below would prove little.
        ASSERT_EQ(document.items.size(), c.count);
        const std::size_t textBytes = VaultDocument::encodedSize(document);
        // The limit is taken for the length of the text, so many tiny parts, short as text but
        // each an object in memory, are the demanding shapes here.
        EXPECT_LE(VaultDecodingBudget::documentBytes(document), VaultDecodingBudget::limitFor(textBytes));
        RecordProperty(c.name, std::to_string(textBytes));

        const std::vector<std::uint8_t> envelope = VaultCryptoEngine::encrypt(document, *key, systemRandom());
        // EXPECT_TRUE on the comparison keeps a failure message short; EXPECT_EQ would print both
        // documents, attachment bytes included.
        EXPECT_TRUE(VaultCryptoEngine::decryptWithKey(envelope, *key, shapesClock, systemRandom()) == document);

        // The exact decoding, which reads whatever the one-pass decoding leaves, on the same text: the same
        // document, holding no more than 1.5 times what the one-pass decoding holds.
        const VornSecureBuffer text = VaultDocument::encode(document);
        // Both decoders read this one buffer and are told two sizes: the length of the text, and
        // the whole buffer including the padding after it. Passing the padded size as the length
        // would make the padding part of the document.
        VornSecureBuffer padded(text.size() + VaultDocumentExactDecoder::padding);
        std::copy(text.data(), text.data() + text.size(), padded.data());
        std::optional<VaultDocument> onePass;
        std::optional<VaultDocument> exact;
        const auto onePassHeap = VornHeapPeak::during([&] {
            onePass = VaultDocumentFastDecoder::decode(padded.data(), text.size(), padded.size(), shapesClock,
                                                       systemRandom());
        });
        // Frees the first result before the second measurement, so the two decoded documents are
        // not held at once.
        onePass.reset();
        const auto exactHeap = VornHeapPeak::during([&] {
            exact = VaultDocumentExactDecoder::decode(padded.data(), text.size(), padded.size(), shapesClock,
                                                      systemRandom());
        });
        // An empty optional never equals a document, so a decoding that returns nothing fails here
        // too.
        EXPECT_TRUE(exact == document);
        if (onePassHeap && exactHeap) {
            // Beyond the half, 256 KiB are allowed so that small fixed costs do not decide the
            // result for a small document: a one-pass peak of 10 MiB allows 15.25 MiB. Without
            // both measurements the bound is skipped, and the other checks still count.
            EXPECT_LE(exactHeap->peak, onePassHeap->peak + onePassHeap->peak / 2 + (std::size_t{256} << 10))
                << onePassHeap->peak;
        }
    }
}
