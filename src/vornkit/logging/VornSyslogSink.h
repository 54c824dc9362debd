#pragma once

#include <string>

#include "vornkit/logging/VornLogSink.h"

// Mirrors log lines to syslog(3) as "[category] message" under the ident given (the logger's subsystem,
// "com.zarquelon.<file stem>"). Debug and info keep their priorities; warn and error are logged as errors.
class VornSyslogSink final : public VornLogSink {
public:
    explicit VornSyslogSink(std::string ident);
    void write(VornLogLevel level, std::string_view category, std::string_view message) override;
    [[nodiscard]] const std::string& ident() const noexcept { return m_ident; }

private:
    std::string m_ident;
};
