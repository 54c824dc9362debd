#pragma once

#include <string>

#include "vornkit/files/VornFileDescriptor.h"

// The accepted callback: the trimmed authorization code and the still open connection for the final page.
struct VornLoopbackCallbackHit {
    std::string code;
    VornFileDescriptor client;
};
