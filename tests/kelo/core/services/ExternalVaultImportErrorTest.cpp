/*
 * Pins the case name, the log line and the English and Turkish user texts of each error an
 * external vault import is shown to raise here. A table pairs an error built by its factory
 * function with the expected strings, and one loop compares them all, so a wording change has to
 * be made in the table too.
 */
#include "kelo/core/services/ExternalVaultImportError.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VornErrorTexts.h"
#include "VornTestEnvironment.h"

namespace {

class ExternalVaultImportErrorTest : public VornTempHomeTest {};

} // namespace

TEST_F(ExternalVaultImportErrorTest, EveryCaseHasItsNameLogLineAndTexts)
{
    // The label only tells rows apart in a failure message, since several rows share one case
    // name.
    struct Case {
        const char* label;
        ExternalVaultImportError error;
        const char* name;
        VornErrorTexts expected;
    };
    const std::vector<Case> cases = {
        {"archive", ExternalVaultImportError::failedToExtract1PUX("unzip: bad zipfile"), "failedToExtract1PUX",
         {"failed to read the .1pux archive: unzip: bad zipfile", "Failed to read .1pux archive: unzip: bad zipfile",
          ".1pux arşivi okunamadı: unzip: bad zipfile"}},
        {"archive without a message", ExternalVaultImportError::failedToExtract1PUX(""), "failedToExtract1PUX",
         {"failed to read the .1pux archive: ", "Failed to read .1pux archive: ", ".1pux arşivi okunamadı: "}},
        {"KeePassXC at a line", ExternalVaultImportError::invalidKeePassXML("line 3, column 7"), "invalidKeePassXML",
         {"not a KeePassXC 2.x XML document (line 3, column 7)", "Could not parse KeePassXC 2.x XML document.",
          "KeePassXC 2.x XML dosyası ayrıştırılamadı."}},
        {"KeePassXC", ExternalVaultImportError::invalidKeePassXML(), "invalidKeePassXML",
         {"not a KeePassXC 2.x XML document", "Could not parse KeePassXC 2.x XML document.",
          "KeePassXC 2.x XML dosyası ayrıştırılamadı."}},
        {"1Password at a key", ExternalVaultImportError::invalidOnePasswordJSON("accounts[0].vaults"),
         "invalidOnePasswordJSON",
         {"not a 1Password JSON / export.data document (accounts[0].vaults)",
          "Could not parse 1Password JSON / export.data structure.", "1Password JSON / export.data yapısı ayrıştırılamadı."}},
        {"1Password", ExternalVaultImportError::invalidOnePasswordJSON(), "invalidOnePasswordJSON",
         {"not a 1Password JSON / export.data document", "Could not parse 1Password JSON / export.data structure.",
          "1Password JSON / export.data yapısı ayrıştırılamadı."}},
        {"message looking like a placeholder", ExternalVaultImportError::failedToExtract1PUX("{message}"),
         "failedToExtract1PUX",
         {"failed to read the .1pux archive: {message}", "Failed to read .1pux archive: {message}",
          ".1pux arşivi okunamadı: {message}"}},
        {"password-protected archive", ExternalVaultImportError::passwordProtected1PUX(), "passwordProtected1PUX",
         {"failed to read the .1pux archive: the archive is password-protected",
          "Failed to read .1pux archive: the archive is password-protected.",
          ".1pux arşivi okunamadı: arşiv parolayla korunuyor."}},
    };
    for (const Case& c : cases) {
        // The trace adds the row's label to failures from both checks below.
        SCOPED_TRACE(c.label);
        EXPECT_EQ(rawValue(c.error.errorCase()), c.name);
        EXPECT_EQ(vornErrorTexts(c.error), c.expected);
    }
}
