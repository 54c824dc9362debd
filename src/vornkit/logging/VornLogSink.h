#pragma once

#include <string_view>

#include "vornkit/logging/VornLogLevel.h"

// Where each log line is mirrored besides the file (the system log); tests give a recording fake.
class VornLogSink {
public:
    virtual ~VornLogSink() = default;
    // `message` is already redacted. Must be safe to call from any thread.
    virtual void write(VornLogLevel level, std::string_view category, std::string_view message) = 0;
};
