/*
 * Reads tab-separated fixture lines into cases and runs each through the coder registered for its
 * type. A malformed line throws with its file and line number, and a failed comparison carries the
 * same position in its trace.
 */
#include "VornWireFixture.h"

#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace VornWireFixture {

std::vector<Case> read(const std::string& relative)
{
    std::istringstream lines(VornTestFiles::readText(VornTestFiles::dataPath(relative)));
    std::vector<Case> cases;
    std::string text;
    int number = 0;
    while (std::getline(lines, text)) {
        // Counted before the skip, so the number matches the line in the file even after comments
        // and blanks.
        ++number;
        if (text.empty() || text.front() == '#') {
            continue;
        }
        std::vector<std::string> columns;
        std::size_t start = 0;
        for (std::size_t tab = text.find('\t'); tab != std::string::npos; tab = text.find('\t', start)) {
            columns.push_back(text.substr(start, tab - start));
            start = tab + 1;
        }
        // The rest after the last tab is a column too: two tabs make three columns, and a trailing
        // tab makes an empty last one.
        columns.push_back(text.substr(start));
        if (columns.size() < 2 || columns.size() > 3) {
            throw std::runtime_error(relative + ":" + std::to_string(number) + ": expected 2 or 3 columns");
        }
        cases.push_back({columns[0], columns[1], columns.size() == 3 ? columns[2] : columns[1], number});
    }
    return cases;
}

void expectEach(const std::string& relative, const std::map<std::string, Reencode>& coders)
{
    const auto cases = read(relative);
    // A fixture with no cases would otherwise pass without comparing anything.
    ASSERT_FALSE(cases.empty()) << relative;
    for (const auto& c : cases) {
        SCOPED_TRACE(relative + ":" + std::to_string(c.line) + ": " + c.type);
        const auto coder = coders.find(c.type);
        // An unknown type ends the whole run, since there is no coder to call; a mismatch below
        // lets the next cases go on.
        ASSERT_NE(coder, coders.end());
        EXPECT_EQ(coder->second(c.input), c.expected);
    }
}

} // namespace VornWireFixture
