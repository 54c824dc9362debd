/*
 * Measures how fast exports from KeePass, 1Password, CSV and Bitwarden turn into vault items, and
 * how fast such items are written back out. The generators build their text in memory, so no disk
 * access enters the timings. Each import benchmark hands its text and a small lambda around one
 * importer to runImport, which loops, checks the item count and sets the counters. The export
 * benchmark has its own loop and gets its items from a Bitwarden import made beforehand.
 */
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "ImportBenchDocuments.h"
#include "kelo/core/services/ImportExportEngineBitwardenExport.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"

// Each import reads one generated file of 10,000 entries; the rate reported is entries per second.
namespace {

// Sets the size of the generated input, the count runImport insists on and the numerator of the
// rates, so changing it keeps the three in step.
constexpr int entryCount = 10'000;

std::string number(int i) { return std::to_string(i); }

std::string keePassDocument()
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<KeePassFile><Meta>"
                      "<Generator>KeePassXC</Generator></Meta><Root><Group><Name>Root</Name><Group><Name>Work</Name>\n";
    for (int i = 0; i < entryCount; ++i) {
        // The entry mixes cases that cost a parser work: a two-byte UTF-8 letter in the title, an
        // escaped ampersand (entry 7 has the password p&ss-7) and a note with a line break. The
        // old entry under History must not become an item of its own, or the count check in
        // runImport throws.
        xml += "<Entry><UUID>AAAAAAAAAAAAAAAAAAAAAA==</UUID><Tags>bench;entry</Tags>"
               "<String><Key>Title</Key><Value>Entry " + number(i) + " \xC3\xBC</Value></String>"
               "<String><Key>UserName</Key><Value>user" + number(i) + "@example.com</Value></String>"
               "<String><Key>Password</Key><Value ProtectInMemory=\"True\">p&amp;ss-" + number(i) + "</Value></String>"
               "<String><Key>URL</Key><Value>https://site" + number(i) + ".example</Value></String>"
               "<String><Key>Notes</Key><Value>line one\nline two</Value></String>"
               "<String><Key>otp</Key><Value>otpauth://totp/x?secret=JBFHX9CSUMMI2IFV</Value></String>"
               "<String><Key>PIN</Key><Value ProtectInMemory=\"True\">" + number(i % 10000) + "</Value></String>"
               "<History><Entry><String><Key>Title</Key><Value>old</Value></String></Entry></History></Entry>\n";
    }
    xml += "</Group></Group></Root></KeePassFile>\n";
    return xml;
}

std::string onePasswordDocument()
{
    std::string json = R"({"accounts": [{"attrs": {"name": "Bench"}, "vaults": [{"attrs": {"name": "Personal"}, "items": [)";
    for (int i = 0; i < entryCount; ++i) {
        if (i > 0) {
            json += ",\n";
        }
        // The raw literals break off inside the JSON quotes so that the number lands within the
        // string: entry 7 gets the uuid "u7".
        json += R"({"uuid": "u)" + number(i) + R"(", "favIndex": 0, "state": "active", "categoryUuid": "001",
  "overview": {"title": "Item )" + number(i) + R"(", "url": "https://site.example", "tags": ["bench"]},
  "details": {"loginFields": [{"designation": "username", "value": "user)" + number(i) + R"("},
                              {"designation": "password", "value": "pass)" + number(i) + R"(", "fieldType": "P"}],
              "notesPlain": "note", "sections": [{"fields": [
                  {"title": "one-time password", "id": "TOTP_1", "value": {"totp": "JBFHX9CSUMMI2IFV"}},
                  {"title": "PIN", "id": "pin", "value": {"concealed": "1234"}}]}]}})";
    }
    // Closes, from the inside out, the items, the vault, the vaults, the account, the accounts and
    // the root object.
    json += "]}]}]}";
    return json;
}

std::string csvDocument()
{
    std::string csv = "name,url,username,password,totp,extra,grouping\r\n";
    for (int i = 0; i < entryCount; ++i) {
        // Password and note are quoted because they hold a comma and a line break. The doubled
        // quote stands for one, so entry 7 has the password p,ss"7. A reader that split rows at
        // the bare line break would miss the expected count.
        csv += "Entry " + number(i) + ",https://site" + number(i) + ".example,user" + number(i) + ",\"p,ss\"\"" +
               number(i) + "\",JBFHX9CSUMMI2IFV,\"line one\nline two\",Work;Bench\r\n";
    }
    return csv;
}

std::string bitwardenDocument() { return ImportBenchDocuments::bitwarden(entryCount); }

// The caller builds the document once, before the timed loop, so generating it costs the figures
// nothing.
template <typename Import>
void runImport(benchmark::State& state, const std::string& document, Import import)
{
    for (auto _ : state) {
        // The items are destroyed at the end of each pass, so the measured time includes freeing
        // them.
        const std::vector<VaultItem> items = import(document);
        if (items.size() != static_cast<std::size_t>(entryCount)) {
            throw std::logic_error("the generated file did not import whole");
        }
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
    // The library multiplies this value by the iterations and divides by the elapsed time: 10,000
    // entries at 50 ms a pass show as 200,000 per second.
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(entryCount), benchmark::Counter::kIsIterationInvariantRate);
    // A plain counter, not a rate: the input's size in units of 1,000,000 bytes.
    state.counters["MB"] = static_cast<double>(document.size()) / 1e6;
}

void BM_ImportKeePassXML(benchmark::State& state)
{
    runImport(state, keePassDocument(), [](const std::string& d) { return ImportExportEngine::importKeePassXML(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_ImportKeePassXML)->Unit(benchmark::kMillisecond);

void BM_ImportOnePasswordJSON(benchmark::State& state)
{
    runImport(state, onePasswordDocument(),
              [](const std::string& d) { return ImportExportEngine::importOnePasswordJSON(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_ImportOnePasswordJSON)->Unit(benchmark::kMillisecond);

void BM_ImportCSV(benchmark::State& state)
{
    runImport(state, csvDocument(), [](const std::string& d) { return ImportExportEngine::importCSV(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_ImportCSV)->Unit(benchmark::kMillisecond);

void BM_ImportBitwardenJSON(benchmark::State& state)
{
    runImport(state, bitwardenDocument(),
              [](const std::string& d) { return ImportExportEngine::importBitwardenJSON(d, BenchSources::clock(), BenchSources::random()); });
}
BENCHMARK(BM_ImportBitwardenJSON)->Unit(benchmark::kMillisecond);

// The exports of the same 10,000 items, for scale.
void BM_ExportCSVAndBitwarden(benchmark::State& state)
{
    // Imported once outside the loop, so only the exports are timed.
    const std::vector<VaultItem> items = ImportExportEngine::importBitwardenJSON(bitwardenDocument(), BenchSources::clock(), BenchSources::random());
    for (auto _ : state) {
        const VornSecureBuffer csv = ImportExportEngine::exportCSV(items);
        const VornSecureBuffer json = ImportExportEngine::exportBitwardenJSON(items);
        benchmark::DoNotOptimize(csv.data());
        benchmark::DoNotOptimize(json.data());
    }
    // An item counts once per pass although it is written in both formats, so the rate covers the
    // two exports together.
    state.SetItemsProcessed(state.iterations() * entryCount);
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(entryCount), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ExportCSVAndBitwarden)->Unit(benchmark::kMillisecond);

} // namespace
