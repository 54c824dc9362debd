/*
 * Runs one audit from command words to printed result. The shared vault options are taken out
 * first, then the vault is opened, audited once against the context's clock, and the single report
 * feeds either the JSON branch or the text branch. Findings never affect the exit code: a vault
 * full of weak passwords still ends in success.
 */
#include "kelo/cli/AuditCommand.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "kelo/cli/AuditPayload.h"
#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/CLIText.h"
#include "kelo/cli/VaultResolution.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "vornkit/utilities/VornPlainText.h"

namespace AuditCommand {

namespace {

std::string countLine(std::string_view label, std::size_t count)
{
    return std::string(label) + VornPlainText::decimal(static_cast<std::int64_t>(count)) + "\n";
}

} // namespace

std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args)
{
    const CLIGlobalFlags flags = CLIGlobalFlags::extract(args);
    // Searched among the leftover words only, so in "--vault --json" the second word is the vault
    // path and the output stays text.
    const bool json = std::find(flags.remaining.begin(), flags.remaining.end(), "--json") != flags.remaining.end();

    // Checked before the vault is opened, so an empty --vault value ends with exit code 2 and
    // never reaches the password step.
    if (const std::optional<std::string> refused = flags.usageError()) {
        return context.fail(*refused, CLIExitCode::usage);
    }

    const std::optional<VaultDocument> document =
        VaultResolution(context).loadUnlockedVault(flags.vaultPath, flags.passwordStdin);
    if (!document.has_value()) {
        return CLIExitCode::failure;
    }
    const VaultDidezoriroReport report =
        VaultDidezoriroAuditor::audit(*document, {}, context.clock.now(), staleThresholdDays, {}, context.random);

    if (json) {
        if (const std::optional<std::string> text = CLIText::prettyJSON(nlohmann::json(AuditPayload::from(report)))) {
            context.out << *text << '\n';
        }
        context.out << std::flush;
        return CLIExitCode::success;
    }

    std::string text = "VornKelo Didezoriro Health Score: " + VornPlainText::decimal(report.healthScore) + "/100 (" +
                       VornPlainText::decimal(report.totalItems) + " active items)\n";
    text += countLine("  Weak passwords:     ", report.weakItems.size());
    text += countLine("  Reused groups:      ", report.reusedGroups.size());
    text += countLine("  Missing 2FA:        ", report.missing2FAItems.size());
    // The 180 in this label is plain text; it has to change together with staleThresholdDays.
    text += countLine("  Stale (>180d):      ", report.staleItems.size());
    text += countLine("  Expiring cards:     ", report.expiringCards.size());
    text += "Summary: " + report.summaryEN + "\n";
    context.out << text << std::flush;
    return CLIExitCode::success;
}

} // namespace AuditCommand
