/*
 * Turns an export file or a .env file into vault items and a status sentence in the asked
 * language. importFile() picks the engine's parser by source, while importDotEnv() gathers all
 * entries of one file into a single item made by makeDotEnvItem(). Apart from the 1Password
 * archive, which the engine gets by path, a file is read into a buffer under a size limit and
 * parsed from there. Unreadable input leaves as an exception; parts left out and parser warnings
 * are told in the status. The items are only returned, so storing them is up to the caller.
 */
#include "kelo/app/views/tools/ImportExportFileWork.h"

#include <sys/stat.h>

#include "kelo/app/services/KeloUserFiles.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "vornkit/files/VornFileReadError.h"
#include "vornkit/files/VornSecureFileReader.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornUtf8.h"

namespace ImportExportFileWork {

namespace {

// unzip would wait forever on a FIFO: an archive must be a regular file before it is handed on.
void requireRegularFile(const std::filesystem::path& file)
{
    struct stat status {};
    // stat() follows symbolic links, so a link to a regular file passes. A missing file fails here
    // with the system's error, and errno is read before another call can change it.
    if (::stat(file.c_str(), &status) != 0) {
        throw VornFileReadError::systemFailure(file, errno);
    }
    if (!S_ISREG(status.st_mode)) {
        throw VornFileReadError::notRegularFile(file);
    }
}

// What was read, by kind of source: " items from ", " entries from ", " logins from ".
struct ImportedNoun {
    // The English part brings its own spaces and preposition; the Turkish one is the bare noun,
    // because the sentence is ordered differently there.
    std::string_view middle;
    std::string_view turkish;
};
constexpr ImportedNoun items{" items from ", "öğe"};
constexpr ImportedNoun entries{" entries from ", "kayıt"};
constexpr ImportedNoun logins{" logins from ", "giriş"};

// With 12, the noun items and /tmp/export.json this gives "Imported 12 items from export.json.":
// only the last part of the path is shown.
std::string importedStatus(std::size_t count, ImportedNoun noun, const std::filesystem::path& file,
                           VornLanguage language)
{
    const std::string number = std::to_string(count);
    const std::string name = file.filename().string();
    return vornText("Imported " + number + std::string(noun.middle) + name + ".",
                    name + " dosyasından " + number + " " + std::string(noun.turkish) + " içe aktarıldı.", language);
}

std::string partListText(ImportReport::PartList list, VornLanguage language)
{
    // There is no default case, so a compiler that warns about unhandled enum values points here
    // when PartList grows.
    switch (list) {
    case ImportReport::PartList::customFields:
        return vornText("custom fields", "özel alan", language);
    case ImportReport::PartList::tags:
        return vornText("tags", "etiket", language);
    case ImportReport::PartList::sections:
        return vornText("sections", "bölüm", language);
    }
    return {}; // unreachable
}

// Which fields of the notice count depends on its warning: partsLeftOut uses the item title and
// the list, unclosedQuote only the line.
std::string warningText(const ImportReport::Notice& notice, VornLanguage language)
{
    const std::string line = std::to_string(notice.line);
    switch (notice.warning) {
    case ImportReport::Warning::partsLeftOut: {
        const std::string most = std::to_string(ImportReport::maxItemParts);
        const std::string list = partListText(notice.list, language);
        // The number follows maxItemParts, but the Turkish suffix 'den is fixed text and has to
        // suit the number as it is spoken, so check it when that limit changes.
        return vornText("Warning: \"" + notice.itemTitle + "\" has more than " + most + " " + list + "; only the first " +
                            most + " were imported.",
                        "Uyarı: \"" + notice.itemTitle + "\" öğesinde " + most + "'den fazla " + list + " var; yalnızca ilk " +
                            most + " tanesi içe aktarıldı.",
                        language);
    }
    case ImportReport::Warning::unclosedQuote:
        return vornText("Warning: a quote opened on line " + line +
                            " is never closed, so everything after it was read as one field. Check the file.",
                        "Uyarı: " + line +
                            ". satırda açılan tırnak hiç kapanmıyor; ondan sonraki her şey tek bir alan olarak okundu. "
                            "Dosyayı kontrol edin.",
                        language);
    }
    return {}; // unreachable
}

void addWarnings(Imported& result, const std::vector<ImportReport::Notice>& warnings, VornLanguage language)
{
    // Warnings are appended, so the status must be set first; assigning it afterwards would wipe
    // them out. An empty list leaves the result as it was.
    for (const ImportReport::Notice& notice : warnings) {
        result.status += " " + warningText(notice, language);
        result.needsAttention = true;
    }
}

} // namespace

Imported importFile(Source source, const std::filesystem::path& file, const VornClock& clock, VornRandomSource& random,
                    VornLanguage language)
{
    Imported result;
    switch (source) {
    case Source::bitwardenJSON: {
        // The view below points into this buffer, which therefore has to live until the parser has
        // returned. The braces of each case keep it no longer than that case.
        const VornPaddedSecureBytes bytes = VornSecureFileReader::read(file, ImportExportError::maxInputBytes);
        const auto view = bytes.bytes();
        ImportReport report = ImportExportEngine::importBitwardenJSONReport(
            std::string_view(reinterpret_cast<const char*>(view.data()), view.size()), clock, random);
        // The items are moved out first, so the count for the status has to come from
        // result.items; report.items no longer holds them reliably.
        result.items = std::move(report.items);
        result.sourceLabel = "Bitwarden JSON";
        result.status = importedStatus(result.items.size(), items, file, language);
        addWarnings(result, report.warnings, language);
        break;
    }
    case Source::keePassXML: {
        const VornPaddedSecureBytes bytes = VornSecureFileReader::read(file, ImportExportError::maxInputBytes);
        ImportReport report = ImportExportEngine::importKeePassXMLReport(bytes.bytes(), clock, random);
        result.items = std::move(report.items);
        result.sourceLabel = "KeePassXC XML";
        result.status = importedStatus(result.items.size(), entries, file, language);
        addWarnings(result, report.warnings, language);
        break;
    }
    case Source::onePassword: {
        // No bytes are read here: the engine opens the archive by its path, so the check has to
        // come before that call.
        requireRegularFile(file);
        ImportReport report = ImportExportEngine::importOnePassword1PUXReport(file, clock, random);
        result.items = std::move(report.items);
        result.sourceLabel = "1Password";
        result.status = importedStatus(result.items.size(), items, file, language);
        addWarnings(result, report.warnings, language);
        break;
    }
    case Source::csv: {
        const VornPaddedSecureBytes bytes = VornSecureFileReader::read(file, ImportExportError::maxInputBytes);
        const auto view = bytes.bytes();
        ImportReport report = ImportExportEngine::importCSVReport(
            std::string_view(reinterpret_cast<const char*>(view.data()), view.size()), clock, random);
        result.items = std::move(report.items);
        result.sourceLabel = "CSV";
        result.status = importedStatus(result.items.size(), logins, file, language);
        addWarnings(result, report.warnings, language);
        break;
    }
    }
    return result;
}

Imported importDotEnv(const std::filesystem::path& file, const VornClock& clock, VornRandomSource& random,
                      VornLanguage language)
{
    const VornPaddedSecureBytes bytes = VornSecureFileReader::read(file, KeloUserFiles::maxDotEnvBytes);
    const auto view = bytes.bytes();
    const std::string_view text(reinterpret_cast<const char*>(view.data()), view.size());
    // Names are repaired further down, but content is refused: a repaired secret would silently be
    // a different value.
    if (!VornUtf8::isValid(text)) {
        throw ImportExportError(ImportExportError::Case::invalidTextEncoding);
    }
    ImportExportEngine::DotEnvLeftOut leftOut;
    std::vector<EnvEntry> entries = ImportExportEngine::parseDotEnv(text, random, leftOut);
    // A NUL cannot reach a process environment, so such lines were left out; the user hears how many.
    const std::size_t skippedLines = leftOut.nulLines;
    const std::string skipped = std::to_string(skippedLines);
    // Each note starts with its own space, so it can be added straight to a finished sentence, and
    // it is empty when nothing was left out. One NUL line and 3 entries over budget give " Left
    // out 1 line holding a NUL character. Left out the last 3 entries: …".
    std::string skippedNote =
        skippedLines == 0 ? std::string()
                          : " " + vornText("Left out " + skipped + (skippedLines == 1 ? " line" : " lines") +
                                               " holding a NUL character.",
                                           "NUL karakteri içeren " + skipped + " satır dışarıda bırakıldı.", language);
    // Entries past the reading's budget were counted, not kept.
    if (leftOut.overBudget > 0) {
        const std::string over = std::to_string(leftOut.overBudget);
        skippedNote += " " + vornText("Left out the last " + over + (leftOut.overBudget == 1 ? " entry" : " entries") +
                                          ": the file holds far more entries than its size suggests.",
                                      "Son " + over + " kayıt dışarıda bırakıldı: dosya, boyutunun gösterdiğinden " +
                                          "çok daha fazla kayıt içeriyor.",
                                      language);
    }
    const std::string name = file.filename().string();
    Imported result;
    result.sourceLabel = ".env";
    // No item is made for a file without entries. The note is still added, so a file whose only
    // entries held a NUL explains why nothing arrived.
    if (entries.empty()) {
        result.status = vornText("No KEY=VALUE entries found in " + name + ".",
                                 name + " dosyasında KEY=VALUE kaydı bulunamadı.", language) +
                        skippedNote;
        return result;
    }
    // The count is taken before the entries are moved into the item.
    const std::string count = std::to_string(entries.size());
    VaultItem item = makeDotEnvItem(file, std::move(entries), clock, random);
    // The title is read here before the item itself is moved into the result.
    result.status = vornText("Imported " + count + " keys into '" + item.title + "'.",
                             "'" + item.title + "' öğesine " + count + " anahtar aktarıldı.", language) +
                    skippedNote;
    result.items.push_back(std::move(item));
    return result;
}

VaultItem makeDotEnvItem(const std::filesystem::path& file, std::vector<EnvEntry> entries, const VornClock& clock,
                         VornRandomSource& random)
{
    // Folder and file names are bytes, not text: the vault can only store them as valid UTF-8.
    const std::string fileName = VornUtf8::repaired(file.filename().string());
    const std::string folderName = VornUtf8::repaired(file.parent_path().filename().string());
    // The title is the folder followed by the file: /home/dev/shop/.env.production becomes "shop
    // (.env.production)" and counts as production. Only the file name is searched for "prod", and
    // case matters, so .env.PROD or a folder named prod gives development. A bare relative path
    // such as .env has no parent folder, and the title starts with the space.
    VaultItem item = VaultItem::makeNew(VaultItemKind::envSecret, folderName + " (" + fileName + ")",
                                        fileName.find("prod") != std::string::npos ? SecretEnvironment::production
                                                                                    : SecretEnvironment::development,
                                        clock, random);
    // Keeps the path as it was given, relative or absolute. If its bytes were not valid UTF-8, the
    // repaired text differs from the name on disk.
    item.url = VornUtf8::repaired(file.string());
    item.envEntries = std::move(entries);
    item.tags = {"dotenv", "imported"};
    return item;
}

} // namespace ImportExportFileWork
