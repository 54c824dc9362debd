#include "kelo/cli/ListCommand.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/CLIText.h"
#include "kelo/cli/ListRow.h"
#include "kelo/cli/VaultResolution.h"

namespace ListCommand {

namespace {

std::string textRow(const VaultItem& item)
{
    std::string row = item.id.string().substr(0, shownIdentifierLength);
    row += "  [";
    row += CLIText::paddedRight(rawValue(item.kind), kindColumnWidth);
    row += "]  [";
    row += CLIText::paddedRight(SecretEnvironments::shortTag(item.environment), environmentColumnWidth);
    row += "]  ";
    // An imported title may hold escape sequences or line breaks: spelled out, it can neither drive the
    // terminal nor split the row.
    row += CLIText::visibleLine(item.title);
    if (item.hasTOTP()) {
        row += " [2FA]";
    }
    return row;
}

} // namespace

std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args)
{
    const CLIGlobalFlags flags = CLIGlobalFlags::extract(args);
    std::optional<VaultItemKind> kind;
    bool json = false;
    const std::vector<std::string>& words = flags.remaining;
    for (std::size_t index = 0; index < words.size(); ++index) {
        if ((words[index] == "--kind" || words[index] == "-k") && index + 1 < words.size()) {
            const std::string& alias = words[++index];
            kind = VaultItemKinds::fromAlias(alias);
            if (!kind.has_value()) {
                return context.fail("Invalid --kind '" + alias +
                                        "'. Valid: login, env, ssh, db, api, note, card, passkey.",
                                    CLIExitCode::usage);
            }
        } else if (words[index] == "--json") {
            json = true;
        }
    }

    const std::optional<VaultDocument> document =
        VaultResolution(context).loadUnlockedVault(flags.vaultPath, flags.passwordStdin);
    if (!document.has_value()) {
        return CLIExitCode::failure;
    }

    std::vector<const VaultItem*> selected;
    for (const VaultItem& item : document->items) {
        if (!item.isTrashed() && (!kind.has_value() || item.kind == *kind)) {
            selected.push_back(&item);
        }
    }

    if (json) {
        nlohmann::json rows = nlohmann::json::array();
        for (const VaultItem* item : selected) {
            rows.push_back(ListRow::from(*item));
        }
        if (const std::optional<std::string> text = CLIText::prettyJSON(rows)) {
            context.out << *text << '\n';
        }
        context.out << std::flush;
        return CLIExitCode::success;
    }

    if (selected.empty()) {
        context.out << "No items found.\n";
    }
    for (const VaultItem* item : selected) {
        context.out << textRow(*item) << '\n';
    }
    context.out << std::flush;
    return CLIExitCode::success;
}

} // namespace ListCommand
