#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits an SSH key or agent listing line at spaces into at most three fields: the first two end at a space
// (runs of spaces count as one), the third is everything after the space that ends the second, its own
// leading and inner spaces kept. Tabs are not separators.
namespace SSHKeyLineFields {

[[nodiscard]] std::vector<std::string> split(std::string_view line);

} // namespace SSHKeyLineFields
