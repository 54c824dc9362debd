/*
 * Feeds a table of command lines to the tokenizer and compares the words it returns with the
 * expected ones. The cases fix how far the splitting follows a shell: quotes and backslashes group
 * and escape, while variables, pipes, redirections and wildcards stay plain text. Each row stands
 * alone, so their order does not matter.
 */
#include "kelo/core/services/SSHKeyAndEnvServiceTokenizer.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    std::string commandLine;
    std::vector<std::string> words;
};

TEST(CommandLineTokenizerTest, SplitsLikeATypedCommandLineWithoutAShell)
{
    // A word needs at least one character. ab'c d'e gives the single word "abc de", since touching
    // parts are joined, but '' on its own gives no word, where a shell would pass an empty
    // argument.
    const std::vector<Case> cases = {
        {"single quotes group", "echo 'hello world'", {"echo", "hello world"}},
        {"double quotes group", "echo \"hello world\"", {"echo", "hello world"}},
        {"option stays one word", "/bin/ls -la", {"/bin/ls", "-la"}},
        {"variables stay literal", "printf '%s' $API_KEY", {"printf", "%s", "$API_KEY"}},
        {"shell syntax stays literal", "a | b > c *", {"a", "|", "b", ">", "c", "*"}},
        {"escaped blank", "a\\ b", {"a b"}},
        {"touching parts form one word", "ab'c d'e", {"abc de"}},
        {"backslash literal in single quotes", "'a\\b'", {"a\\b"}},
        {"escaped quote in double quotes", "\"a\\\"b\"", {"a\"b"}},
        {"escaped backslash", "a\\\\b", {"a\\b"}},
        {"single quote inside double quotes", "\"it's\"", {"it's"}},
        {"double quote inside single quotes", "'say \"hi\"'", {"say \"hi\""}},
        {"empty quotes inside a word", "a\"\"b", {"ab"}},
        {"empty quotes alone give no word", "\"\" x ''", {"x"}},
        {"unclosed quote runs to the end", "'unclosed  x", {"unclosed  x"}},
        {"final backslash dropped", "abc\\", {"abc"}},
        {"runs of white space", " a \t\n b  ", {"a", "b"}},
        {"no-break space separates", "a\u00A0b", {"a", "b"}},
        {"line separator separates", "a\u2028b", {"a", "b"}},
        {"CR LF is one break", "a\r\nb", {"a", "b"}},
        {"quote with a combining mark is an ordinary character", "x'\u0301y", {"x'\u0301y"}},
        {"escaped blank at the very start", "\\ x", {" x"}},
        {"empty text", "", {}},
        {"white space only", " \t\r\n", {}},
        {"a pair of empty single quotes", "''", {}},
        {"a pair of empty double quotes", "\"\"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SSHKeyAndEnvService::tokenizeCommand(c.commandLine), c.words);
    }
}

} // namespace
