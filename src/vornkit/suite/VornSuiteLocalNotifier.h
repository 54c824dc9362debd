#pragma once

#include <map>
#include <mutex>
#include <string>

#include "vornkit/suite/VornSuiteNotifier.h"

// Delivers signals inside this process only, synchronously on the posting thread: for tests and for a
// program without a session bus.
class VornSuiteLocalNotifier final : public VornSuiteNotifier {
public:
    bool post(const std::string& member, const std::string& argument) override;
    [[nodiscard]] Token observe(const std::string& member, Handler handler) override;
    void removeObserver(Token token) override;

private:
    struct Entry {
        std::string member;
        Handler handler;
    };
    std::mutex m_lock;
    std::map<Token, Entry> m_entries;
    Token m_next = 1;
};
