#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kelo/cli/CLIGlobalFlags.h"
#include "kelo/cli/VornKeloCLIContext.h"

// The tool's spine: splits the argument words at the first "--", looks the command word up and hands the
// option words to one handler. Results go to the context's output stream, every failure is one
// "vornkelo: <message>" line on its error stream (also output that could not be written), and the exit code
// comes back; nothing is thrown.
class VornKeloCLI {
public:
    static constexpr std::string_view version = "1.2.0";
    static constexpr std::string_view build = "120";

    explicit VornKeloCLI(VornKeloCLIContext& context) : m_context(context) {}

    // The whole invocation; `arguments` without the program path.
    [[nodiscard]] std::int32_t execute(const std::vector<std::string>& arguments) noexcept;

    [[nodiscard]] static CLIGlobalFlags extractGlobalFlags(const std::vector<std::string>& words)
    {
        return CLIGlobalFlags::extract(words);
    }

    void printHelp() const;
    void printVersion() const;
    [[nodiscard]] static std::string helpText();
    [[nodiscard]] static std::string versionLine();

    [[nodiscard]] std::int32_t handleList(const std::vector<std::string>& args) const;
    [[nodiscard]] std::int32_t handleGet(const std::vector<std::string>& args) const;
    [[nodiscard]] std::int32_t handleRun(const std::vector<std::string>& args,
                                         const std::vector<std::string>& commandArgs) const;
    [[nodiscard]] std::int32_t handleAudit(const std::vector<std::string>& args) const;
    [[nodiscard]] std::int32_t handleGenerate(const std::vector<std::string>& args) const;

private:
    [[nodiscard]] std::int32_t dispatch(const std::vector<std::string>& arguments);
    // Flushes standard output; when any of it could not be written, says so and turns success into failure.
    [[nodiscard]] std::int32_t finishOutput(std::int32_t code) const noexcept;

    VornKeloCLIContext& m_context;
};
