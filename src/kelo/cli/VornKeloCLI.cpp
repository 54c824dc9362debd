/*
 * Turns the words of one invocation into an exit code. execute() is the way in: dispatch() picks a
 * handler by the command word, and that handler passes its words to the command's own class.
 * Whatever the outcome, finishOutput() runs last and may still change the code. The streams and
 * other resources come from the shared context, which must outlive this object because it is held
 * by reference.
 */
#include "kelo/cli/VornKeloCLI.h"

#include <algorithm>
#include <exception>

#include "kelo/cli/AuditCommand.h"
#include "kelo/cli/CLIExitCode.h"
#include "kelo/cli/CLIFileDescriptorOutput.h"
#include "kelo/cli/GenerateCommand.h"
#include "kelo/cli/GetCommand.h"
#include "kelo/cli/ListCommand.h"
#include "kelo/cli/RunCommand.h"
#include "vornkit/utilities/VornUnicodeText.h"

namespace {

constexpr std::string_view separatorWord = "--";

// The match is exact, so the caller lowercases the word first.
bool isOneOf(const std::string& word, std::initializer_list<std::string_view> names)
{
    return std::find(names.begin(), names.end(), word) != names.end();
}

} // namespace

std::string VornKeloCLI::helpText()
{
    // The version constants are string views, which have to become strings before they can be
    // joined with +.
    std::string text = "vornkelo v" + std::string(version) + " (build " + std::string(build) +
                       ") \u2014 ZarquelOn Offline Secret & Developer Vault CLI\n";
    text += "\n"
            "USAGE:\n"
            "  vornkelo <command> [options]\n"
            "\n"
            "COMMANDS:\n"
            "  list [--kind login|env|ssh|db|api|note|card|passkey] [--json]\n"
            "      List active items in your encrypted .vornvault.\n"
            "\n"
            "  get <title-or-id> [--field password|username|url|totp|env|notes] [--totp]\n"
            "      Print a secret field or live 6-digit TOTP code to stdout.\n"
            "\n"
            "  run --bundle <name-or-id> -- <command> [args...]\n"
            "      Inject encrypted .env bundle variables directly into a child process\n"
            "      without writing plaintext .env files to disk.\n"
            "\n"
            "  audit [--json]\n"
            "      Run 100% offline Didezoriro security health audit on your vault.\n"
            "\n"
            "  gen [--length N] [--no-symbols] | [--passphrase --words N --lang en|tr]\n"
            "      Generate a CSPRNG password or Diceware passphrase.\n"
            "\n"
            "  version\n"
            "      Show CLI version.\n"
            "\n"
            "GLOBAL OPTIONS:\n"
            "  --vault <path>       Path to .vornvault (defaults to active VornKelo vault)\n"
            "  --password-stdin     Read master password from stdin (or set VORNKELO_MASTER_PASSWORD)\n";
    return text;
}

std::string VornKeloCLI::versionLine()
{
    return "vornkelo v" + std::string(version) + " (build " + std::string(build) +
           ") \u2014 ZarquelOn Offline Secret CLI\n";
}

void VornKeloCLI::printHelp() const
{
    m_context.out << helpText() << std::flush;
}

void VornKeloCLI::printVersion() const
{
    m_context.out << versionLine() << std::flush;
}

// Being noexcept, this would end the process if an exception escaped, so each step that can throw
// is enclosed.
std::int32_t VornKeloCLI::execute(const std::vector<std::string>& arguments) noexcept
{
    std::int32_t code = CLIExitCode::failure;
    try {
        code = dispatch(arguments);
    } catch (const std::exception& failure) {
        // Only an unexpected fault gets here (the random source failing, memory running out).
        try {
            // Composing or writing the message can throw as well, for instance when memory has run
            // out; the inner try keeps the exit code in that case.
            code = m_context.fail(failure.what(), CLIExitCode::failure);
        } catch (...) {
            code = CLIExitCode::failure;
        }
    } catch (...) {
        code = CLIExitCode::failure;
    }
    // Reached after a caught exception too, so output written before the fault is still flushed.
    return finishOutput(code);
}

std::int32_t VornKeloCLI::finishOutput(std::int32_t code) const noexcept
{
    try {
        // A write that failed earlier leaves the stream in its error state, so this test also
        // catches failures from before the final flush.
        if (m_context.out.flush()) {
            return code;
        }
        // A script reads the exit code to learn whether its password or secret arrived: it must not be 0.
        std::string message = "Could not write to standard output";
        // Only the descriptor buffer remembers why a write failed; with another buffer behind the
        // stream the message goes out without a reason.
        if (const auto* output = dynamic_cast<const CLIFileDescriptorOutput*>(m_context.out.rdbuf())) {
            if (const std::optional<std::error_code> failure = output->failure()) {
                message += ": " + failure->message();
            }
        }
        m_context.fail(message + ".", CLIExitCode::failure);
    } catch (...) {
        // Writing the complaint failed too; the exit code still tells.
    }
    // Only success is replaced: a command that ended with the usage code keeps it even when the
    // flush fails.
    return code == CLIExitCode::success ? CLIExitCode::failure : code;
}

std::int32_t VornKeloCLI::dispatch(const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        printHelp();
        return CLIExitCode::success;
    }
    // Only the first "--" splits: `run --bundle web -- env -- x` gives the leading words run,
    // --bundle, web and the command words env, --, x.
    const auto separator = std::find(arguments.begin(), arguments.end(), separatorWord);
    const std::vector<std::string> leading(arguments.begin(), separator);
    // Without a separator the iterator is already at the end, and stepping past it would be
    // undefined.
    const std::vector<std::string> commandArgs =
        separator == arguments.end() ? std::vector<std::string>{} : std::vector<std::string>(separator + 1, arguments.end());
    // Reached when "--" is the very first word.
    if (leading.empty()) {
        printHelp();
        return CLIExitCode::success;
    }

    // `LIST` works like `list`; the option words keep their case.
    const std::string command = VornUnicodeText::lowercased(leading.front());
    const std::vector<std::string> options(leading.begin() + 1, leading.end());
    if (isOneOf(command, {"--help", "-h", "help"})) {
        printHelp();
        return CLIExitCode::success;
    }
    if (isOneOf(command, {"version", "--version", "-v"})) {
        printVersion();
        return CLIExitCode::success;
    }
    if (isOneOf(command, {"gen", "generate"})) {
        return handleGenerate(options);
    }
    if (isOneOf(command, {"list", "ls"})) {
        return handleList(options);
    }
    if (command == "get") {
        return handleGet(options);
    }
    if (command == "run") {
        // Only this command receives the words after "--"; the other handlers get the option words
        // alone.
        return handleRun(options, commandArgs);
    }
    if (command == "audit") {
        return handleAudit(options);
    }
    return m_context.fail("Unknown command '" + command + "'. Run 'vornkelo --help' for usage.", CLIExitCode::usage);
}

std::int32_t VornKeloCLI::handleList(const std::vector<std::string>& args) const
{
    return ListCommand::run(m_context, args);
}

std::int32_t VornKeloCLI::handleGet(const std::vector<std::string>& args) const
{
    return GetCommand::run(m_context, args);
}

// The two lists stay separate so that the child's own options are not read as options of this
// tool. An empty commandArgs means either no "--" or nothing after it.
std::int32_t VornKeloCLI::handleRun(const std::vector<std::string>& args,
                                    const std::vector<std::string>& commandArgs) const
{
    return RunCommand::run(m_context, args, commandArgs);
}

std::int32_t VornKeloCLI::handleAudit(const std::vector<std::string>& args) const
{
    return AuditCommand::run(m_context, args);
}

std::int32_t VornKeloCLI::handleGenerate(const std::vector<std::string>& args) const
{
    return GenerateCommand::run(m_context, args);
}
