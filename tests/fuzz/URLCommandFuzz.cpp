// vornkelo: URL commands: parsing never throws, and a command's text is never NUL-bearing or invalid UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "kelo/core/services/KeloURLCommand.h"
#include "vornkit/utilities/VornUtf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto command = KeloURLCommand::parse(text);
    if (command && (!VornUtf8::isValid(command->text()) || command->text().find('\0') != std::string::npos)) {
        std::abort();
    }
    return 0;
}
