#include "kelo/core/services/SSHKeyLineFields.h"

namespace SSHKeyLineFields {

std::vector<std::string> split(std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t position = 0;
    while (fields.size() < 2) {
        while (position < line.size() && line[position] == ' ') {
            ++position;
        }
        if (position == line.size()) {
            return fields;
        }
        const std::size_t end = line.find(' ', position);
        if (end == std::string_view::npos) {
            fields.emplace_back(line.substr(position));
            return fields;
        }
        fields.emplace_back(line.substr(position, end - position));
        position = end + 1;
    }
    // The rest, after the one space that ended the second field, leading spaces and all.
    if (position < line.size()) {
        fields.emplace_back(line.substr(position));
    }
    return fields;
}

} // namespace SSHKeyLineFields
