#include "vornkit/logging/VornSyslogSink.h"

#include <syslog.h>

#include <mutex>
#include <set>
#include <utility>

VornSyslogSink::VornSyslogSink(std::string ident) : m_ident(std::move(ident)) {}

void VornSyslogSink::write(VornLogLevel level, std::string_view category, std::string_view message)
{
    // openlog(3) keeps the ident pointer and is process-wide: idents live in a set that is never shrunk, and
    // the ident is switched under one lock when loggers of several apps share the process.
    static std::mutex lock;
    static std::set<std::string> idents;
    static const std::string* currentIdent = nullptr;

    int priority = LOG_ERR;
    switch (level) {
    case VornLogLevel::debug:
        priority = LOG_DEBUG;
        break;
    case VornLogLevel::info:
        priority = LOG_INFO;
        break;
    case VornLogLevel::warn:
    case VornLogLevel::error:
        priority = LOG_ERR;
        break;
    }
    const std::string categoryText(category);
    const std::string messageText(message);
    const std::lock_guard guard(lock);
    const std::string& ident = *idents.insert(m_ident).first;
    if (currentIdent != &ident) {
        ::openlog(ident.c_str(), LOG_PID, LOG_USER);
        currentIdent = &ident;
    }
    ::syslog(priority, "[%s] %s", categoryText.c_str(), messageText.c_str());
}
