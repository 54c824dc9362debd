#include "SystemSources.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"

#include <gtest/gtest.h>

#include "FakeRandomSource.h"
#include "ImportTestSupport.h"
#include "KeePassXMLImportFixture.h"
#include "VornHeapPeak.h"
#include "kelo/core/services/ExternalVaultImportError.h"

// The XML parser is given the document in pieces: what it makes never depends on where they end, and it never
// holds the whole document.
namespace {

using namespace ImportTestSupport;

using KeePassXMLPiecesTest = KeePassXMLImportFixture;

TEST_F(KeePassXMLPiecesTest, DocumentsGivenToTheParserInPiecesImportAsWhole)
{
    // Values, a long attribute and a long comment that run across pieces of every size, CRLF and a character
    // reference split between two, and documents that fail at their end or in their middle.
    const std::string longValue = std::string(70'000, 'p') + "\r\n&amp;&#x1F510;" + std::string(70'000, 'q');
    const std::string fixture = fixtureText("keepassxc-export.xml");
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"fixture", fixture},
        {"long values", document(entry(string("Title", "t\r\nu") + string("Password", longValue)) +
                                 "<!--" + std::string(150'000, 'c') + "-->" +
                                 entry(string("Notes", longValue, " Protected=\"" + std::string(90'000, 'a') + "\"")))},
        {"truncated", fixture.substr(0, fixture.find("Recycle Bin"))},
        {"bad byte in a long value", document(entry(string("Title", std::string(100'000, 'x') + "\xE9")))},
        {"unclosed", document(entry(string("Password", longValue))).substr(0, 100'000)},
        // Found by fuzzing: an error among the first bytes, given one at a time, was placed at another column.
        {"bad first bytes", std::string("\xFB\0\0\x7F\xFF\xAE\xDB\xDD\0", 9)},
    };
    const auto outcome = [&](const std::string& text, std::size_t pieceBytes) {
        FakeRandomSource random({1, 2, 3, 5, 8, 13});
        try {
            const ImportReport report =
                ImportExportEngine::detail::importKeePassXMLReportInPieces(bytesOf(text), m_clock, random, pieceBytes);
            return std::make_pair(report, std::string());
        } catch (const ExternalVaultImportError& error) {
            return std::make_pair(ImportReport(), std::string(error.what()));
        }
    };
    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        const auto whole = outcome(text, text.size());
        EXPECT_EQ(whole.first.items.empty(), name != "fixture" && name != "long values");
        for (const std::size_t pieceBytes : {1, 2, 3, 7, 4096, 65'536}) {
            SCOPED_TRACE(pieceBytes);
            EXPECT_EQ(outcome(text, pieceBytes), whole);
        }
    }
    const auto imported = outcome(documents[1].second, 65'536).first.items;
    ASSERT_EQ(imported.size(), 2U);
    EXPECT_EQ(imported[0].password, std::string(70'000, 'p') + "\n&🔐" + std::string(70'000, 'q'));
    EXPECT_EQ(imported[0].title, "t\nu");
}

TEST_F(KeePassXMLPiecesTest, ALongTokenIsReadABoundedNumberOfTimesNotOncePerPiece)
{
    // The parser reads an unfinished token again from its start with each new piece: pieces that did not grow
    // with it would read a token of a megabyte hundreds of times over.
    const std::string big(1'000'000, 'a');
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"attribute", document(entry(string("Notes", "n", " Protected=\"" + big + "\"")))},
        {"comment", document("<!--" + big + "-->" + entry(string("Title", "t")))},
        {"value", document(entry(string("Password", big)))},
        {"element name", document(entry(string("Title", "t")) + "<" + big + "/>")},
    };
    for (const auto& [name, text] : documents) {
        SCOPED_TRACE(name);
        FakeRandomSource random({1, 2, 3});
        std::size_t scanned = 0;
        const ImportReport report =
            ImportExportEngine::detail::importKeePassXMLReportInPieces(bytesOf(text), m_clock, random, 4096, &scanned);
        EXPECT_EQ(report.items.size(), 1U);
        EXPECT_GE(scanned, text.size());
        EXPECT_LE(scanned, 4 * text.size());
    }
}

TEST_F(KeePassXMLPiecesTest, TheParserHoldsAPieceOfTheDocumentNotAllOfIt)
{
    // Space between elements and elements the import passes over: nothing of them is kept.
    std::string filler;
    while (filler.size() < 2'000'000) {
        filler += "<Times><CreationTime>2024-01-01T00:00:00Z</CreationTime></Times>\n        ";
    }
    const std::string xml = document(entry(string("Title", "first")) + filler + entry(string("Title", "last")));
    std::vector<VaultItem> items;
    const auto heap = VornHeapPeak::during([&] { items = import(xml); });
    ASSERT_EQ(items.size(), 2U);
    EXPECT_EQ(items[1].title, "last");
    if (heap) {
        EXPECT_LT(heap->peak, xml.size() / 4);
    }
}

// Long values are held about once while they are read and handed to the item without a copy: growing them by
// doubling and copying them into the entry and the item held them three times.
TEST_F(KeePassXMLPiecesTest, OneLongValueIsHeldAboutOnce)
{
    constexpr std::size_t valueBytes = 8'000'000;
    const std::string xml = document(entry(string("Title", "long") + string("Password", std::string(valueBytes, 'x')) +
                                           string("Custom", std::string(valueBytes / 4, 'c'))));
    std::vector<VaultItem> items;
    const auto heap = VornHeapPeak::during([&] { items = import(xml); });
    ASSERT_EQ(items.size(), 1U);
    EXPECT_EQ(items[0].password.size(), valueBytes);
    ASSERT_EQ(items[0].customFields.size(), 1U);
    EXPECT_EQ(items[0].customFields[0].value.size(), valueBytes / 4);
    if (heap) {
        EXPECT_LT(heap->peak, (valueBytes + valueBytes / 4) * 3 / 2);
    }
}

} // namespace
