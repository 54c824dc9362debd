// Every importer on its largest inputs: 100k ordinary items (and one more than an import takes), one field filling
// the input, one record of millions of parts, and empty records filling the input limit (21M of them where three bytes make one), refused or
// imported. Then every hostile shape of ImportBenchDocuments at two sizes, the largest an import takes and a quarter
// of it, reported as `peak_over_input` (the larger import's peak over its input), `goal_peak_over_input` (what
// three times the input, 60 MB and what the accepted items take in memory, `items_mb`, make of it: the peak must stay
// at or under it; `peak_over_goal` is the peak over that goal, at most 1), `time_ratio` (the processor time
// of the larger import over the smaller, over the ratio of their inputs: 1 is linear), and `items` of the larger. Each case runs in a child forked from this small process: the child makes the input, sets its memory
// high-water mark back to what it holds then, imports, and reports.
// Reported: the import's wall time (the benchmark's time), `import_cpu_ms`, its processor time (the import runs on
// one thread, so on a busy machine this is the steadier figure), `import_peak_mb`, the child's peak resident memory
// while importing (the input included), `input_mb`, `items` made (-1 when the import was refused), `items_mb`, what
// they take in memory, `goal_peak_mb`, three times the input, 60 MB and `items_mb`, and `peak_over_goal`.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchSources.h"
#include "ImportBenchDocuments.h"
#include "ImportBenchProcess.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/ImportReport.h"
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"
#include "vornkit/core/VornError.h"

namespace {

constexpr std::size_t hundredThousand = 100'000;

struct ChildReport {
    double wallMs = 0;
    double cpuMs = 0;
    double peakMB = 0;
    double inputMB = 0;
    double items = 0;
    // What the accepted items take in memory (ImportReport::Budget::itemCost), which the peak's goal allows beside
    // three times the input and 60 MB.
    double itemsMB = 0;
    bool ran = false;
};

// Set by the import that ran in this child: what its items take.
double keptItemBytes = 0;

template <typename Items>
std::size_t keptItems(const Items& items)
{
    keptItemBytes = 0;
    for (const VaultItem& item : items) {
        keptItemBytes += static_cast<double>(ImportReport::Budget::itemCost(item));
    }
    return items.size();
}

using ImportBenchProcess::peakResidentMB;

double processMilliseconds() { return ImportBenchProcess::cpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID); }

// Makes the input and imports it in a child process; an import that throws counts as refused.
ChildReport runInChild(const std::function<std::string()>& makeInput,
                       const std::function<std::size_t(const std::string&)>& import)
{
    return ImportBenchProcess::inChild<ChildReport>([&] {
        ChildReport report;
        const std::string input = makeInput();
        report.inputMB = static_cast<double>(input.size()) / 1e6;
        ImportBenchProcess::resetPeakResident();
        const auto start = std::chrono::steady_clock::now();
        const double startCPU = processMilliseconds();
        try {
            report.items = static_cast<double>(import(input));
        } catch (const VornError&) {
            report.items = -1;
        }
        report.cpuMs = processMilliseconds() - startCPU;
        report.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        report.peakMB = peakResidentMB();
        report.itemsMB = keptItemBytes / 1e6;
        report.ran = true;
        return report;
    });
}

void measure(benchmark::State& state, const std::function<std::string()>& makeInput,
             const std::function<std::size_t(const std::string&)>& import)
{
    ChildReport report;
    for (auto _ : state) {
        report = runInChild(makeInput, import);
        if (!report.ran) {
            state.SkipWithError("the child did not report");
            return;
        }
        state.SetIterationTime(report.wallMs / 1e3);
    }
    state.counters["import_cpu_ms"] = report.cpuMs;
    state.counters["import_peak_mb"] = report.peakMB;
    state.counters["input_mb"] = report.inputMB;
    state.counters["items"] = report.items;
    state.counters["items_mb"] = report.itemsMB;
    state.counters["goal_peak_mb"] = 3 * report.inputMB + 60 + report.itemsMB;
    state.counters["peak_over_goal"] = report.peakMB / (3 * report.inputMB + 60 + report.itemsMB);
}

using ImportBenchDocuments::fitting;
using ImportBenchDocuments::records;

std::size_t bitwarden(const std::string& input)
{
    return keptItems(ImportExportEngine::importBitwardenJSON(input, BenchSources::clock(), BenchSources::random()));
}
std::size_t onePassword(const std::string& input)
{
    return keptItems(ImportExportEngine::importOnePasswordJSON(input, BenchSources::clock(), BenchSources::random()));
}
std::size_t keePass(const std::string& input)
{
    return keptItems(ImportExportEngine::importKeePassXML(input, BenchSources::clock(), BenchSources::random()));
}
std::size_t csv(const std::string& input)
{
    return keptItems(ImportExportEngine::importCSV(input, BenchSources::clock(), BenchSources::random()));
}
std::size_t dotEnv(const std::string& input)
{
    return ImportExportEngine::parseDotEnv(input, BenchSources::random()).size();
}

constexpr std::string_view onePasswordItem =
    R"({"uuid":"u#","favIndex":0,"categoryUuid":"001","overview":{"title":"Entry #","url":"https://site.example",)"
    R"("tags":["Work","dev","ops","team-a"]},"details":{"loginFields":[{"designation":"username","name":"username","value":"user#"},)"
    R"({"designation":"password","name":"password","value":"pass"}],"notesPlain":"line one\nline two",)"
    R"("sections":[{"fields":[{"title":"PIN","id":"pin","value":{"concealed":"1234"}},)"
    R"({"title":"one-time password","id":"otp","value":{"totp":"JBSWY3DPEHPK3PXP"}}]}]}})";
constexpr std::string_view keePassEntry =
    "<Entry><String><Key>Title</Key><Value>Entry #</Value></String><String><Key>UserName</Key><Value>user#</Value>"
    "</String><String><Key>Password</Key><Value>pass</Value></String><String><Key>URL</Key>"
    "<Value>https://site.example</Value></String><String><Key>Notes</Key><Value>line one\nline two</Value></String>"
    "<String><Key>PIN</Key><Value>1234</Value></String><String><Key>Recovery</Key><Value>r-#</Value></String>"
    "<Tags>work;dev;ops;team-a</Tags></Entry>";
constexpr std::string_view keePassHead = "<KeePassFile><Root><Group><Name>Work</Name>";
constexpr std::string_view keePassTail = "</Group></Root></KeePassFile>";
constexpr std::string_view csvHeader = "name,url,username,password,extra,tags\n";
constexpr std::size_t maxInput = ImportExportError::maxInputBytes;
constexpr std::size_t maxDotEnv = SSHKeyAndEnvService::maximumEnvFileBytes;

void BM_Bitwarden100k(benchmark::State& state)
{
    measure(state, [] { return ImportBenchDocuments::bitwarden(static_cast<int>(hundredThousand)); }, bitwarden);
}
void BM_BitwardenEmptyRecords(benchmark::State& state)
{
    measure(state, [] { return records(R"({"items":[)", "{}", ",", "]}", fitting(maxInput, "{}", ",")); },
            bitwarden);
}
void BM_OnePassword100k(benchmark::State& state)
{
    measure(state,
            [] {
                return records(R"({"accounts":[{"attrs":{"name":"Ada"},"vaults":[{"attrs":{"name":"Private"},"items":[)",
                               onePasswordItem, ",", "]}]}]}", hundredThousand);
            },
            onePassword);
}
void BM_OnePasswordEmptyRecords(benchmark::State& state)
{
    measure(state, [] { return records(R"({"items":[)", "{}", ",", "]}", fitting(maxInput, "{}", ",")); },
            onePassword);
}
void BM_OnePasswordEmptyRecordsInAVault(benchmark::State& state)
{
    measure(state,
            [] {
                return records(R"({"accounts":[{"vaults":[{"items":[)", "{}", ",", "]}]}]}",
                               fitting(maxInput, "{}", ","));
            },
            onePassword);
}
void BM_KeePass100k(benchmark::State& state)
{
    measure(state, [] { return records(keePassHead, keePassEntry, "", keePassTail, hundredThousand); }, keePass);
}
void BM_KeePassEmptyRecords(benchmark::State& state)
{
    measure(state, [] { return records(keePassHead, "<Entry/>", "", keePassTail, fitting(maxInput, "<Entry/>", "")); },
            keePass);
}
// One attribute filling the input: the XML parser is given the document in pieces, and a token still open at a
// piece's end is read again with the next.
void BM_KeePassOneLongToken(benchmark::State& state)
{
    measure(state,
            [] {
                std::string text = "<KeePassFile a=\"";
                text.append(maxInput - 64, 'x');
                return text + "\"><Root/></KeePassFile>";
            },
            keePass);
}
void BM_CSV100k(benchmark::State& state)
{
    measure(state,
            [] {
                return records(csvHeader,
                               R"(Entry #,https://site.example/login,user#,"c0rrect,h0rse",note text,"ab,cd,ef,gh,ij,kl,mn,op")",
                               "\n", "\n", hundredThousand);
            },
            csv);
}
// The tags-heavy CSV export an earlier budget refused at row 80,554: 100,000 rows of eight two-letter tags.
void BM_CSV100kShortTags(benchmark::State& state)
{
    measure(state, [] { return records("title,tags\n", R"(Entry #,"ab,cd,ef,gh,ij,kl,mn,op")", "\n", "\n", hundredThousand); },
            csv);
}
// An export whose every row names a folder of 250 characters (about 37 MB for 100,000 rows): an earlier import kept
// the cells in the buffers they were read into, several times their size, and refused it at row 97,776.
void BM_CSV100kLongFolders(benchmark::State& state)
{
    measure(state,
            [] {
                const std::string record = "Entry #,https://accounts.example.com/login,ada.lovelace@example.com,"
                                           "c0rrect-h0rse-battery-staple,Shared with the team," +
                                           std::string(250, 'f');
                return records("name,url,username,password,extra,grouping\n", record, "\n", "\n", hundredThousand);
            },
            csv);
}
void BM_CSVEmptyRecords(benchmark::State& state)
{
    measure(state, [] { return records(csvHeader, ",,", "\n", "\n", fitting(maxInput, ",,", "\n")); }, csv);
}
// A .env file is read up to its own, smaller limit.
void BM_DotEnvFullFile(benchmark::State& state)
{
    measure(state, [] { return records("", "API_KEY_#=value-#", "\n", "\n", fitting(maxDotEnv, "API_KEY_99999=value-99999", "\n")); },
            dotEnv);
}
void BM_DotEnvEmptyRecords(benchmark::State& state)
{
    measure(state, [] { return records("", "a=", "\n", "\n", fitting(maxDotEnv, "a=", "\n")); }, dotEnv);
}

// A .env text of short entries of about 19 MB, as the editor's paste of a large file gives it.
void BM_DotEnvShortEntries19MB(benchmark::State& state)
{
    measure(state, [] { return records("", "K#=v", "\n", "\n", fitting(18'900'000, "K9999999=v", "\n")); }, dotEnv);
}

// One entry past the item limit: refused, ideally before any item is made.
void BM_KeePass100001Entries(benchmark::State& state)
{
    measure(state, [] { return records(keePassHead, keePassEntry, "", keePassTail, hundredThousand + 1); }, keePass);
}

// One field filling the input: an import should hold it about once beside the input, not once per copy made.
std::string oneLongField(std::string_view head, std::string_view tail)
{
    std::string text(head);
    text.append(maxInput - head.size() - tail.size(), 'x');
    return text.append(tail);
}
void BM_BitwardenOneLongField(benchmark::State& state)
{
    measure(state,
            [] { return oneLongField(R"({"items":[{"type":1,"name":"Long","login":{"password":")", R"("}}]})"); },
            bitwarden);
}
void BM_OnePasswordOneLongField(benchmark::State& state)
{
    measure(state,
            [] { return oneLongField(R"({"items":[{"overview":{"title":"Long"},"details":{"password":")", R"("}}]})"); },
            onePassword);
}
// The long text as a key the import does not know, and as a field written in escapes.
void BM_BitwardenOneLongKey(benchmark::State& state)
{
    measure(state,
            [] { return oneLongField(R"({"items":[{"type":1,"name":"Long","login":{")", R"(":""}}]})"); },
            bitwarden);
}
void BM_OnePasswordOneLongEscapedField(benchmark::State& state)
{
    measure(state,
            [] {
                constexpr std::string_view head = R"({"items":[{"overview":{"title":"Long"},"details":{"password":")";
                constexpr std::string_view tail = R"("}}]})";
                constexpr std::string_view escape = R"(\u00e9)";
                std::string text(head);
                while (text.size() + escape.size() + tail.size() <= maxInput) {
                    text += escape;
                }
                return text.append(tail);
            },
            onePassword);
}
// A long section field identifier: matched against the names it may have, case aside.
void BM_OnePasswordOneLongSectionId(benchmark::State& state)
{
    measure(state,
            [] {
                return oneLongField(R"({"items":[{"overview":{"title":"Long"},"details":{"sections":[{"fields":[{"id":")",
                                    R"(","value":{"string":"v"}}]}]}}]})");
            },
            onePassword);
}
// A long card month: the expiry is built from its characters.
void BM_BitwardenOneLongCardMonth(benchmark::State& state)
{
    measure(state,
            [] {
                return oneLongField(R"({"items":[{"type":3,"name":"Long","card":{"expYear":"2027","expMonth":")",
                                    R"("}}]})");
            },
            bitwarden);
}
void BM_KeePassOneLongField(benchmark::State& state)
{
    measure(state,
            [] {
                return oneLongField("<KeePassFile><Root><Group><Entry><String><Key>Password</Key><Value>",
                                    "</Value></String></Entry></Group></Root></KeePassFile>");
            },
            keePass);
}
void BM_CSVOneLongField(benchmark::State& state)
{
    measure(state, [] { return oneLongField("name,password\nLong,\"", "\"\n"); }, csv);
}
// Lines that yield no entry, filling the import limit (the editor's paste takes that much).
void BM_DotEnvEqualsLines(benchmark::State& state)
{
    measure(state, [] { return records("", "=", "\n", "\n", fitting(maxInput, "=", "\n")); }, dotEnv);
}

// One record with millions of parts filling the input: only as many of each list are kept as any real export has.
std::string oneRecordOfParts(std::string_view head, std::string_view part, std::string_view separator,
                             std::string_view tail)
{
    return records(head, part, separator, tail, fitting(maxInput - head.size() - tail.size(), part, separator));
}
void BM_BitwardenOneItemEmptyFields(benchmark::State& state)
{
    measure(state, [] { return oneRecordOfParts(R"({"items":[{"type":1,"name":"Many","fields":[)", "{}", ",", "]}]}"); },
            bitwarden);
}
void BM_BitwardenOneItemNamedFields(benchmark::State& state)
{
    measure(state,
            [] { return oneRecordOfParts(R"({"items":[{"type":1,"name":"Many","fields":[)", R"({"name":"f"})", ",", "]}]}"); },
            bitwarden);
}
void BM_BitwardenOneItemURIs(benchmark::State& state)
{
    measure(state,
            [] {
                return oneRecordOfParts(R"({"items":[{"type":1,"name":"Many","login":{"uris":[)", "{}", ",", "]}}]}");
            },
            bitwarden);
}
void BM_OnePasswordOneItemTags(benchmark::State& state)
{
    measure(state,
            [] { return oneRecordOfParts(R"({"items":[{"overview":{"title":"Many","tags":[)", R"("t")", ",", "]}}]}"); },
            onePassword);
}
void BM_OnePasswordOneItemSections(benchmark::State& state)
{
    measure(state,
            [] {
                return oneRecordOfParts(R"({"items":[{"overview":{"title":"Many"},"details":{"sections":[)", "{}", ",",
                                        "]}}]}");
            },
            onePassword);
}
void BM_OnePasswordOneItemSectionFields(benchmark::State& state)
{
    measure(state,
            [] {
                return oneRecordOfParts(R"({"items":[{"overview":{"title":"Many"},"details":{"sections":[{"fields":[)",
                                        R"({"title":"f","value":{"string":"v"}})", ",", "]}]}}]}");
            },
            onePassword);
}
void BM_OnePasswordOneItemLoginFields(benchmark::State& state)
{
    measure(state,
            [] {
                return oneRecordOfParts(R"({"items":[{"overview":{"title":"Many"},"details":{"loginFields":[)",
                                        R"({"name":"f","value":"v"})", ",", "]}}]}");
            },
            onePassword);
}
void BM_KeePassOneEntryStrings(benchmark::State& state)
{
    measure(state,
            [] {
                return oneRecordOfParts("<KeePassFile><Root><Group><Entry><String><Key>Title</Key><Value>Many</Value></String>",
                                        "<String><Key>K</Key><Value>v</Value></String>", "",
                                        "</Entry></Group></Root></KeePassFile>");
            },
            keePass);
}
void BM_KeePassOneEntryTags(benchmark::State& state)
{
    measure(state,
            [] {
                // Distinct tags, numbered: as many as fit when each takes its longest number.
                constexpr std::string_view head =
                    "<KeePassFile><Root><Group><Entry><String><Key>Title</Key><Value>Many</Value></String><Tags>";
                constexpr std::string_view tail = "</Tags></Entry></Group></Root></KeePassFile>";
                return records(head, "t#", ";", tail, fitting(maxInput - head.size() - tail.size(), "t9999999", ";"));
            },
            keePass);
}
// One .env line filling the input the editor's paste takes: a plain value, a quoted one, and a comment.
void BM_DotEnvOneLongValue(benchmark::State& state)
{
    measure(state, [] { return oneLongField("K=", "\n"); }, dotEnv);
}
void BM_DotEnvOneLongQuotedValue(benchmark::State& state)
{
    measure(state, [] { return oneLongField("K=\"", "\"\n"); }, dotEnv);
}
void BM_DotEnvOneLongComment(benchmark::State& state)
{
    measure(state, [] { return oneLongField("# ", "\nK=v\n"); }, dotEnv);
}

// The import of a format, as the application calls it: refused with an error or giving its items.
std::function<std::size_t(const std::string&)> importOf(ImportBenchDocuments::Format format)
{
    using ImportBenchDocuments::Format;
    switch (format) {
    case Format::bitwarden:
        return bitwarden;
    case Format::onePassword:
        return onePassword;
    case Format::keePass:
        return keePass;
    case Format::csv:
        return csv;
    case Format::dotEnv:
        break;
    }
    return dotEnv;
}

void measureShape(benchmark::State& state, const ImportBenchDocuments::HostileShape& shape)
{
    const std::size_t large = shape.format == ImportBenchDocuments::Format::dotEnv ? maxDotEnv : maxInput;
    const auto import = importOf(shape.format);
    ChildReport big;
    ChildReport small;
    for (auto _ : state) {
        small = runInChild([&] { return shape.make(large / 4); }, import);
        big = runInChild([&] { return shape.make(large); }, import);
        if (!big.ran || !small.ran) {
            state.SkipWithError("the child did not report");
            return;
        }
        state.SetIterationTime(big.wallMs / 1e3);
    }
    const double inputRatio = big.inputMB / std::max(small.inputMB, 1e-9);
    state.counters["input_mb"] = big.inputMB;
    state.counters["import_peak_mb"] = big.peakMB;
    state.counters["peak_over_input"] = big.peakMB / big.inputMB;
    state.counters["goal_peak_over_input"] = (3 * big.inputMB + 60 + big.itemsMB) / big.inputMB;
    state.counters["items_mb"] = big.itemsMB;
    state.counters["peak_over_goal"] = big.peakMB / (3 * big.inputMB + 60 + big.itemsMB);
    // Below a few milliseconds the clock's grain decides the ratio; such an import is linear enough.
    state.counters["time_ratio"] =
        big.cpuMs < 20 ? 1.0 : (big.cpuMs / std::max(small.cpuMs, 1.0)) / inputRatio;
    state.counters["items"] = big.items;
    state.counters["small_items"] = small.items;
}

const bool hostileShapesRegistered = [] {
    for (ImportBenchDocuments::HostileShape& shape : ImportBenchDocuments::hostileShapes()) {
        benchmark::RegisterBenchmark(("BM_HostileShape/" + shape.name).c_str(),
                                     [shape](benchmark::State& state) { measureShape(state, shape); })
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    }
    return true;
}();

#define IMPORT_CASE(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)
IMPORT_CASE(BM_Bitwarden100k);
IMPORT_CASE(BM_BitwardenEmptyRecords);
IMPORT_CASE(BM_OnePassword100k);
IMPORT_CASE(BM_OnePasswordEmptyRecords);
IMPORT_CASE(BM_OnePasswordEmptyRecordsInAVault);
IMPORT_CASE(BM_KeePass100k);
IMPORT_CASE(BM_KeePassEmptyRecords);
IMPORT_CASE(BM_KeePassOneLongToken);
IMPORT_CASE(BM_CSV100k);
IMPORT_CASE(BM_CSV100kShortTags);
IMPORT_CASE(BM_CSV100kLongFolders);
IMPORT_CASE(BM_CSVEmptyRecords);
IMPORT_CASE(BM_DotEnvShortEntries19MB);
IMPORT_CASE(BM_DotEnvFullFile);
IMPORT_CASE(BM_DotEnvEmptyRecords);
IMPORT_CASE(BM_KeePass100001Entries);
IMPORT_CASE(BM_BitwardenOneLongField);
IMPORT_CASE(BM_OnePasswordOneLongField);
IMPORT_CASE(BM_BitwardenOneLongKey);
IMPORT_CASE(BM_OnePasswordOneLongEscapedField);
IMPORT_CASE(BM_BitwardenOneLongCardMonth);
IMPORT_CASE(BM_OnePasswordOneLongSectionId);
IMPORT_CASE(BM_KeePassOneLongField);
IMPORT_CASE(BM_CSVOneLongField);
IMPORT_CASE(BM_DotEnvEqualsLines);
IMPORT_CASE(BM_BitwardenOneItemEmptyFields);
IMPORT_CASE(BM_BitwardenOneItemNamedFields);
IMPORT_CASE(BM_BitwardenOneItemURIs);
IMPORT_CASE(BM_OnePasswordOneItemTags);
IMPORT_CASE(BM_OnePasswordOneItemSections);
IMPORT_CASE(BM_OnePasswordOneItemSectionFields);
IMPORT_CASE(BM_OnePasswordOneItemLoginFields);
IMPORT_CASE(BM_KeePassOneEntryStrings);
IMPORT_CASE(BM_KeePassOneEntryTags);
IMPORT_CASE(BM_DotEnvOneLongValue);
IMPORT_CASE(BM_DotEnvOneLongQuotedValue);
IMPORT_CASE(BM_DotEnvOneLongComment);

} // namespace
