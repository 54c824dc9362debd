#include <iostream>
#include <string_view>

#include "vornkit/core/VornBuildInfo.h"
#include "vornkit/files/VornPaths.h"

// Prints the version line; with --resources, the resource folder this program would read instead.
int main(int argc, char** argv)
{
    if (argc == 2 && std::string_view(argv[1]) == "--resources") {
        std::cout << VornPaths::resourceDirectory().string() << "\n";
        return 0;
    }
    std::cout << "VornKelo " << VornBuildInfo::version << " (" << VornBuildInfo::build << ")\n";
    return 0;
}
