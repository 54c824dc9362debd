#include "kelo/core/services/ImportExportEngineOnePassword.h"

#include <deque>
#include <optional>
#include <string>

#include "kelo/core/services/ExternalVaultImportError.h"
#include "kelo/core/services/ImportExportError.h"
#include "kelo/core/services/OnePasswordArchive.h"
#include "kelo/core/services/OnePasswordItemReader.h"
#include "kelo/core/services/OnePasswordJSONValues.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

using namespace OnePasswordJSONValues;

struct WorkEntry {
    const Json* item;
    // Shared by the vault's items, and a tag only when short enough for each of them to copy.
    const std::optional<std::string>* vaultName;
    std::string location;
};

std::string indexed(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

bool isArchived(const Json& item)
{
    const std::optional<std::string> state = text(item, "state");
    return state && VornUnicodeText::lowercased(*state) == "archived";
}

// The items of the archive form: every vault of every account, in order. Accounts and vaults whose lists are
// unusable are left out and reported.
void collectAccounts(const Json& accounts, std::deque<std::optional<std::string>>& vaultNames,
                     std::vector<WorkEntry>& work, ImportReport& report)
{
    for (std::size_t a = 0; a < accounts.size(); ++a) {
        const Json& account = accounts[a];
        const std::string accountPath = indexed("accounts", a);
        if (account.empty()) {
            continue;
        }
        const Json* vaults = listOfObjects(account, "vaults");
        if (vaults == nullptr) {
            report.skipped.push_back({accountPath + ".vaults", ImportReport::SkipReason::malformedList});
            continue;
        }
        for (std::size_t v = 0; v < vaults->size(); ++v) {
            const Json& vault = (*vaults)[v];
            const std::string vaultPath = indexed(accountPath + ".vaults", v);
            if (vault.empty()) {
                continue;
            }
            std::optional<std::string>& vaultName = vaultNames.emplace_back();
            if (const Json* attrs = object(vault, "attrs")) {
                vaultName = text(*attrs, "name");
                if (vaultName && vaultName->size() > ImportExportError::maxSharedTagBytes) {
                    vaultName.reset();
                }
            }
            const Json* items = listOfObjects(vault, "items");
            if (items == nullptr) {
                report.skipped.push_back({vaultPath + ".items", ImportReport::SkipReason::malformedList});
                continue;
            }
            for (std::size_t i = 0; i < items->size(); ++i) {
                work.push_back({&(*items)[i], &vaultName, indexed(vaultPath + ".items", i)});
            }
        }
    }
}

} // namespace

namespace ImportExportEngine {

ImportReport importOnePasswordJSONReport(std::span<const std::uint8_t> data, const VornClock& clock,
                                         VornRandomSource& random)
{
    ImportExportError::requireImportableSize(data.size());
    Json root;
    try {
        root = VornJson::parse(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    } catch (const VornJson::Error& error) {
        throw ExternalVaultImportError::invalidOnePasswordJSON(error.problem());
    }
    if (!root.is_object()) {
        throw ExternalVaultImportError::invalidOnePasswordJSON("the top level is not an object");
    }

    ImportReport report;
    std::vector<WorkEntry> work;
    // The vaults' names, where the work entries point (a deque never moves what it holds).
    std::deque<std::optional<std::string>> vaultNames;
    const std::optional<std::string> noVaultName;
    if (const Json* accounts = listOfObjects(root, "accounts")) {
        collectAccounts(*accounts, vaultNames, work, report);
    } else if (const Json* items = listOfObjects(root, "items")) {
        for (std::size_t i = 0; i < items->size(); ++i) {
            work.push_back({&(*items)[i], &noVaultName, indexed("items", i)});
        }
    } else {
        throw ExternalVaultImportError::invalidOnePasswordJSON("no accounts list and no items list of objects");
    }

    ImportExportError::requireImportableItemCount(work.size());
    report.items.reserve(work.size());
    for (const WorkEntry& entry : work) {
        if (!entry.item->empty() && isArchived(*entry.item)) {
            report.skipped.push_back({entry.location, ImportReport::SkipReason::archived});
            continue;
        }
        report.items.push_back(OnePasswordItemReader::readItem(*entry.item, *entry.vaultName, clock, random));
    }
    return report;
}

std::vector<VaultItem> importOnePasswordJSON(std::span<const std::uint8_t> data, const VornClock& clock,
                                             VornRandomSource& random)
{
    return importOnePasswordJSONReport(data, clock, random).items;
}

std::vector<VaultItem> importOnePasswordJSON(std::string_view data, const VornClock& clock, VornRandomSource& random)
{
    return importOnePasswordJSON(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()), clock,
        random);
}

ImportReport importOnePassword1PUXReport(const std::filesystem::path& file, const VornClock& clock,
                                         VornRandomSource& random)
{
    const std::string extension = VornUnicodeText::lowercased(file.extension().string());
    if (extension == ".json" || extension == ".data") {
        const std::optional<std::vector<std::uint8_t>> bytes =
            VornPrivateFile::readRegularFile(file, ImportExportError::maxInputBytes);
        if (!bytes) {
            throw ImportExportError(ImportExportError::Case::inputTooLarge);
        }
        return importOnePasswordJSONReport(*bytes, clock, random);
    }
    const std::vector<std::uint8_t> exportData = OnePasswordArchive::readExportData(file);
    return importOnePasswordJSONReport(exportData, clock, random);
}

std::vector<VaultItem> importOnePassword1PUX(const std::filesystem::path& file, const VornClock& clock,
                                             VornRandomSource& random)
{
    return importOnePassword1PUXReport(file, clock, random).items;
}

} // namespace ImportExportEngine
