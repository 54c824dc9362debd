/*
 * Pins the case name, the log line and the English and Turkish user texts of the errors an import
 * can end with. One table holds a row per case, and the loop builds each error twice, with a
 * location and without, because the location may show up only in the log line.
 */
#include "kelo/core/services/ImportExportError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class ImportExportErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(ImportExportErrorTest, EveryCaseHasItsNameLogLineAndTexts)
{
    using C = ImportExportError::Case;
    // This local type is one table row; the alias C stands for the error's own enumeration, whose
    // name it would otherwise hide.
    struct Case {
        C errorCase;
        const char* name;
        VornErrorTexts expected;
    };
    // The log texts here include the location "items[4]" that the loop passes in, while the user
    // texts leave it out. Rows are written in the order log line, English, Turkish.
    const std::vector<Case> cases = {
        {C::invalidJSON, "invalidJSON",
         {"import failed: the Bitwarden JSON does not have the expected structure (items[4])",
          "Could not parse Bitwarden JSON structure.", "Bitwarden JSON yapısı ayrıştırılamadı."}},
        {C::emptyInput, "emptyInput", {"import failed: the input is empty (items[4])", "Input file is empty.", "Girdi dosyası boş."}},
        {C::invalidCSV, "invalidCSV",
         {"import failed: the CSV has no valid header row (items[4])", "CSV file has no valid header row.",
          "CSV dosyasında geçerli başlık satırı yok."}},
        {C::inputTooLarge, "inputTooLarge",
         {"import failed: the input is larger than the import limit (items[4])", "Input file is larger than 64 MiB.",
          "Girdi dosyası 64 MiB'tan büyük."}},
        {C::invalidTextEncoding, "invalidTextEncoding",
         {"import failed: the input is not UTF-8 text (items[4])", "Input file is not UTF-8 text.",
          "Girdi dosyası UTF-8 metni değil."}},
        {C::encryptedExport, "encryptedExport",
         {"import failed: the Bitwarden export is encrypted (items[4])",
          "This Bitwarden export is encrypted. Export the vault again as unencrypted JSON.",
          "Bu Bitwarden dışa aktarımı şifrelenmiş. Kasayı şifrelenmemiş JSON olarak yeniden dışa aktarın."}},
        {C::tooManyItems, "tooManyItems",
         {"import failed: the input holds more items than one import takes (items[4])",
          "The file holds more than 100,000 items. Split it and import the parts one by one.",
          "Dosyada 100.000'den fazla öğe var. Dosyayı bölüp parçaları tek tek içe aktarın."}},
        {C::tooMuchToKeep, "tooMuchToKeep",
         {"import failed: the input would take many times its size in memory (items[4])",
          "The file holds far more records or parts than its size suggests, so it was not imported.",
          "Dosya, boyutunun gösterdiğinden çok daha fazla kayıt ya da parça içeriyor; bu yüzden içe aktarılmadı."}},
    };
    // Guards against a case without a row. It relies on tooMuchToKeep being the last enumerator
    // and on numbering from zero: its value 7 plus 1 matches the eight rows. A case added after it
    // must take its place here, or the missing row goes unnoticed.
    ASSERT_EQ(cases.size(), static_cast<std::size_t>(C::tooMuchToKeep) + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rawValue(c.errorCase), c.name);
        EXPECT_EQ(vornErrorTexts(ImportExportError(c.errorCase, "items[4]")), c.expected);
        // Without a location the log line has no tail.
        const std::string tail = " (items[4])";
        // Cutting the 11 characters of the tail off the expected log line gives the text without a
        // location, so the table need not hold it twice. This works only while each log text ends
        // in that tail.
        const std::string bare = c.expected.log.substr(0, c.expected.log.size() - tail.size());
        EXPECT_EQ(std::string(ImportExportError(c.errorCase).what()), bare);
    }
}
