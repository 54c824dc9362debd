/*
 * Declares the in-process keyring: a mutex-guarded map behind the general keychain interface, plus
 * a count of the stored items.
 */
#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "vornkit/keychain/VornKeychain.h"

// A keyring that lives in this process only.
class VornMemoryKeychain final : public VornKeychain {
public:
    void save(std::string_view secret, std::string_view service, std::string_view account) override;
    [[nodiscard]] std::optional<VornSecureBuffer> load(std::string_view service, std::string_view account) override;
    void remove(std::string_view service, std::string_view account) noexcept override;
    [[nodiscard]] bool contains(std::string_view service, std::string_view account) noexcept override;
    [[nodiscard]] std::size_t count() const;

private:
    // Guards m_items; mutable so that the const count() can lock it too.
    mutable std::mutex m_mutex;
    // The key is a pair, not a joined text, so ("a", "bc") and ("ab", "c") stay different items.
    std::map<std::pair<std::string, std::string>, std::string> m_items;
};
