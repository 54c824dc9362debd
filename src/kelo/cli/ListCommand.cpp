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

    if (const std::optional<std::string> refused = flags.usageError()) {
        return context.fail(*refused, CLIExitCode::usage);
    }

    // Each item is reduced to its row as it is decoded, so the listing never holds the vault's secrets. The text
    // rows go into one buffer. Every list of items the decoding reads replaces the rows of the one before (a later
    // list under a repeated key, empty or not, or a decoding that starts over): the vault's items are the last list.
    std::size_t shown = 0;
    std::vector<ListRow> jsonRows;
    std::string textRows;
    const VaultItemVisitor keepRow(
        [&] {
            shown = 0;
            jsonRows.clear();
            textRows.clear();
        },
        [&](std::size_t, VaultItem&& item) {
            if (item.isTrashed() || (kind.has_value() && item.kind != *kind)) {
                return;
            }
            ++shown;
            if (json) {
                jsonRows.push_back(ListRow::from(item));
            } else {
                textRows += textRow(item);
                textRows += '\n';
            }
        });
    if (!VaultResolution(context).loadUnlockedVault(flags.vaultPath, flags.passwordStdin, &keepRow).has_value()) {
        return CLIExitCode::failure;
    }

    if (json) {
        nlohmann::json rows = nlohmann::json::array();
        for (const ListRow& row : jsonRows) {
            rows.push_back(row);
        }
        if (const std::optional<std::string> text = CLIText::prettyJSON(rows)) {
            context.out << *text << '\n';
        }
    } else if (shown == 0) {
        context.out << "No items found.\n";
    } else {
        context.out << textRows;
    }
    context.out << std::flush;
    return CLIExitCode::success;
}

} // namespace ListCommand
