/*
 * Turns the words after `gen` into a Choices value, maps it to the options of one of the two
 * generators and prints the result as a single line. `run` drives this: it parses first, then
 * builds only the options for the chosen mode and draws on the context's random source. Words that
 * fit no option are passed over silently, so `run` has no usage error to report.
 */
#include "kelo/cli/GenerateCommand.h"

#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIText.h"
#include "kelo/core/crypto/PasswordGenerator.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace GenerateCommand {

Choices parse(const std::vector<std::string>& args)
{
    Choices choices;
    for (std::size_t index = 0; index < args.size(); ++index) {
        const std::string& word = args[index];
        const bool takesValue = word == "--length" || word == "-l" || word == "--words" || word == "-w" ||
                                word == "--separator" || word == "-s" || word == "--lang";
        if (takesValue) {
            // An option that ends the line has no value to take and is ignored, which keeps the
            // default or an earlier choice.
            if (index + 1 >= args.size()) {
                continue;
            }
            // The next word is the value whatever it looks like: `--separator --no-symbols` sets
            // the separator to "--no-symbols" and leaves symbols on.
            const std::string& value = args[++index];
            if (word == "--length" || word == "-l") {
                choices.length = CLIText::parseInteger(value).value_or(choices.length);
            } else if (word == "--words" || word == "-w") {
                choices.wordCount = CLIText::parseInteger(value).value_or(choices.wordCount);
            } else if (word == "--separator" || word == "-s") {
                choices.separator = value;
            } else if (const std::optional<VornLanguage> language =
                           vornLanguageFromRaw(VornUnicodeText::lowercased(value))) {
                choices.language = *language;
            }
        } else if (word == "--passphrase" || word == "-p") {
            choices.passphrase = true;
        } else if (word == "--no-symbols") {
            choices.symbols = false;
        }
    }
    return choices;
}

PasswordGeneratorOptions passwordOptions(const Choices& choices)
{
    // Only the length and the symbols switch follow the user; the other switches are fixed on.
    return PasswordGeneratorOptions(choices.length, true, true, true, choices.symbols, true);
}

PassphraseGeneratorOptions passphraseOptions(const Choices& choices)
{
    return PassphraseGeneratorOptions(choices.wordCount, choices.separator, true, true, choices.language);
}

std::int32_t run(const VornKeloCLIContext& context, const std::vector<std::string>& args)
{
    const Choices choices = parse(args);
    const std::string generated =
        choices.passphrase ? PasswordGenerator::generatePassphrase(passphraseOptions(choices), context.random)
                           : PasswordGenerator::generatePassword(passwordOptions(choices), context.random);
    context.out << generated << '\n' << std::flush;
    return CLIExitCode::success;
}

} // namespace GenerateCommand
