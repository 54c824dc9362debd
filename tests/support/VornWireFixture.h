#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Cases of a wire-format fixture: one per line, "<record type><TAB><JSON text>[<TAB><expected text>]". Without an
// expected text the record must come back as the very bytes it was read from. Blank lines and lines starting
// with '#' are skipped.
namespace VornWireFixture {

struct Case {
    std::string type;
    std::string input;
    std::string expected;
    int line = 0;
};

// Reads tests/data/<relative>.
[[nodiscard]] std::vector<Case> read(const std::string& relative);

// Reads a record of the named type from a JSON text and writes it back.
using Reencode = std::function<std::string(std::string_view)>;
// Expects every case of the fixture to come back as its expected text through the coder of its type.
void expectEach(const std::string& relative, const std::map<std::string, Reencode>& coders);

} // namespace VornWireFixture
