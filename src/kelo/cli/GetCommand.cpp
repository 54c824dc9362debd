#include "kelo/cli/GetCommand.h"

#include <exception>
#include <optional>

#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/CLIText.h"
#include "kelo/cli/ItemLookup.h"
#include "kelo/cli/VaultResolution.h"
#include "kelo/core/crypto/OTPEngine.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/VaultItemCopySecret.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace GetCommand {

namespace {

constexpr const char* usageText =
    "Usage: vornkelo get <title-or-id> [--field password|username|url|totp|env|notes] [--totp]";

bool isOneOf(const std::string& field, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (field == name) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> currentTOTPCode(const VaultItem& item, const VornClock& clock)
{
    if (VornUnicodeText::isBlank(item.totpURI)) {
        return std::nullopt;
    }
    try {
        const OTPConfiguration configuration = OTPEngine::parseURIOrSecret(item.totpURI);
        return OTPEngine::snapshot(configuration, clock.now()).code;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A custom field's label, else an env entry's key, equal to the name ignoring case; custom fields first.
std::optional<std::string> namedValue(const VaultItem& item, const std::string& name)
{
    const std::string folded = VornUnicodeText::caseFolded(name);
    for (const CustomSecretField& field : item.customFields) {
        if (VornUnicodeText::caseFolded(field.label) == folded) {
            return field.value;
        }
    }
    for (const EnvEntry& entry : item.envEntries) {
        if (VornUnicodeText::caseFolded(entry.key) == folded) {
            return entry.value;
        }
    }
    return std::nullopt;
}

// Piped into another program a value stays byte for byte: it may be a secret that has to arrive exactly. Only a
// terminal gets it with its control characters spelled out, so an imported value cannot drive the terminal.
void print(const VornKeloCLIContext& context, std::string_view value)
{
    if (context.outputIsTerminal) {
        context.out << CLIText::visibleText(value);
    } else {
        context.out << value;
    }
}

void printLine(const VornKeloCLIContext& context, std::string_view value)
{
    print(context, value);
    context.out << '\n';
}

// Prints the field; an env bundle's .env text (also its copy secret) throws SSHAndEnvError for an entry it cannot
// write.
std::int32_t printField(const VornKeloCLIContext& context, const VaultItem& item, const std::string& field)
{
    if (isOneOf(field, {"password", "secret"})) {
        printLine(context, effectiveCopySecret(item));
    } else if (isOneOf(field, {"username", "user"})) {
        printLine(context, item.username);
    } else if (field == "url") {
        printLine(context, item.url);
    } else if (isOneOf(field, {"notes", "note"})) {
        printLine(context, item.notes);
    } else if (isOneOf(field, {"env", "dotenv"})) {
        print(context, ImportExportEngine::serializeDotEnv(item.envEntries));
    } else if (isOneOf(field, {"totp", "otp", "2fa"})) {
        const std::optional<std::string> code = currentTOTPCode(item, context.clock);
        if (!code.has_value()) {
            return context.fail("Item '" + item.title + "' does not have a valid TOTP configuration.",
                                CLIExitCode::failure);
        }
        context.out << *code << '\n';
    } else if (const std::optional<std::string> value = namedValue(item, field)) {
        printLine(context, *value);
    } else {
        return context.fail("Unknown field '" + field +
                                "'. Valid: password, username, url, totp, env, notes, or a custom field / env key "
                                "name.",
                            CLIExitCode::usage);
    }
    context.out << std::flush;
    return CLIExitCode::success;
}

} // namespace

std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args)
{
    const CLIGlobalFlags flags = CLIGlobalFlags::extract(args);
    std::string field = defaultField;
    std::string joined;
    const std::vector<std::string>& words = flags.remaining;
    for (std::size_t index = 0; index < words.size(); ++index) {
        const std::string& word = words[index];
        if (word == "--field" || word == "-f") {
            if (index + 1 < words.size()) {
                field = VornUnicodeText::lowercased(words[++index]);
            }
        } else if (word == "--totp") {
            field = "totp";
        } else {
            if (!joined.empty()) {
                joined += ' ';
            }
            joined += word;
        }
    }
    const std::string query = VornUnicodeText::trimmed(joined);
    if (query.empty()) {
        return context.fail(usageText, CLIExitCode::usage);
    }

    if (const std::optional<std::string> refused = flags.usageError()) {
        return context.fail(*refused, CLIExitCode::usage);
    }

    // Items are looked at as they are decoded and only the best hit is kept, so a large vault is never all in
    // memory at once. Every list of items the decoding reads replaces the one before (a later list under a repeated
    // key, empty or not, or a decoding that starts over): the earlier hit is forgotten.
    ItemLookup::Finder finder(query);
    const VaultItemVisitor visit([&finder, &query] { finder = ItemLookup::Finder(query); },
                                 [&finder](std::size_t, VaultItem&& decoded) {
                                     if (!decoded.isTrashed()) {
                                         finder.offer(decoded);
                                     }
                                 });
    if (!VaultResolution(context).loadUnlockedVault(flags.vaultPath, flags.passwordStdin, &visit).has_value()) {
        return CLIExitCode::failure;
    }
    const VaultItem* item = finder.found() ? &*finder.found() : nullptr;
    if (item == nullptr) {
        return context.fail("No vault item matched '" + query + "'.", CLIExitCode::failure);
    }

    try {
        return printField(context, *item, field);
    } catch (const SSHAndEnvError& refused) {
        // An env bundle holding an entry that no .env line can give back: nothing is printed.
        return context.fail(refused.description(), CLIExitCode::failure);
    }
}


} // namespace GetCommand
