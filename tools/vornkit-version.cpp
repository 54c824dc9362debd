#include <iostream>

#include "vornkit/core/VornBuildInfo.h"

int main()
{
    std::cout << "VornKelo " << VornBuildInfo::version << " (" << VornBuildInfo::build << ")\n";
    return 0;
}
