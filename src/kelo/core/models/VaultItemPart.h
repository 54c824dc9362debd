#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "vornkit/core/VornSecureBuffer.h"

// The fields only one kind of item fills, kept out of line: most items leave them all at their defaults, and
// an item is copied and moved often. The groups compare byte for byte; an item compares its texts under
// canonical equivalence.
struct SSHKeyDetails {
    static constexpr std::string_view defaultKeyType = "ed25519";

    std::string privateKey;
    std::string publicKey;
    std::string fingerprint;
    std::string keyType{defaultKeyType};

    bool operator==(const SSHKeyDetails&) const = default;
    // Overwrites every text of the group and empties it.
    void wipe() noexcept
    {
        vornSecureWipe(privateKey);
        vornSecureWipe(publicKey);
        vornSecureWipe(fingerprint);
        vornSecureWipe(keyType);
    }
};

struct DatabaseDetails {
    static constexpr std::int64_t defaultPort = 5432;
    static constexpr std::string_view defaultHost = "127.0.0.1";
    static constexpr std::string_view defaultEngine = "postgresql";

    std::string host{defaultHost};
    std::int64_t port = defaultPort;
    std::string name;
    std::string engine{defaultEngine};

    bool operator==(const DatabaseDetails&) const = default;
    // Overwrites every text of the group and empties it.
    void wipe() noexcept
    {
        vornSecureWipe(host);
        vornSecureWipe(name);
        vornSecureWipe(engine);
    }
};

struct PaymentCardDetails {
    std::string number;
    std::string expiry;
    std::string cvv;
    std::string holder;

    bool operator==(const PaymentCardDetails&) const = default;
    // Overwrites every text of the group and empties it.
    void wipe() noexcept
    {
        vornSecureWipe(number);
        vornSecureWipe(expiry);
        vornSecureWipe(cvv);
        vornSecureWipe(holder);
    }
};

struct PasskeyDetails {
    std::string rpID;
    std::string credentialID;

    bool operator==(const PasskeyDetails&) const = default;
    // Overwrites every text of the group and empties it.
    void wipe() noexcept
    {
        vornSecureWipe(rpID);
        vornSecureWipe(credentialID);
    }
};

// A group of fields held by value but stored on the heap only once written: an empty part reads as the
// group's defaults and costs one pointer. Copies are deep, so the owner stays a plain value. A group the part lets
// go of is wiped first, so a replaced or dropped card number or key leaves nothing behind.
template <typename Group>
class VaultItemPart {
public:
    using value_type = Group;

    VaultItemPart() = default;
    VaultItemPart(const VaultItemPart& other) : m_group(other.m_group ? std::make_unique<Group>(*other.m_group) : nullptr) {}
    VaultItemPart(VaultItemPart&&) noexcept = default;
    VaultItemPart& operator=(const VaultItemPart& other)
    {
        if (this != &other) {
            wipe();
            m_group = other.m_group ? std::make_unique<Group>(*other.m_group) : nullptr;
        }
        return *this;
    }
    VaultItemPart& operator=(VaultItemPart&& other) noexcept
    {
        if (this != &other) {
            wipe();
            m_group = std::move(other.m_group);
        }
        return *this;
    }
    ~VaultItemPart() { wipe(); }

    [[nodiscard]] const Group& operator*() const noexcept { return m_group ? *m_group : defaults(); }
    [[nodiscard]] const Group* operator->() const noexcept { return &**this; }
    // The group for writing, made from the defaults on first use.
    [[nodiscard]] Group& edit()
    {
        if (!m_group) {
            m_group = std::make_unique<Group>();
        }
        return *m_group;
    }
    // The whole group at once; a group of defaults leaves the part empty.
    void assign(Group group)
    {
        wipe();
        if (!(group == defaults())) {
            m_group = std::make_unique<Group>(std::move(group));
        }
        group.wipe();
    }
    [[nodiscard]] bool isStored() const noexcept { return m_group != nullptr; }
    // Overwrites the stored group's texts and lets it go; the part reads as the defaults again.
    void wipe() noexcept
    {
        if (m_group) {
            m_group->wipe();
            m_group.reset();
        }
    }

    [[nodiscard]] static const Group& defaults() noexcept
    {
        static const Group group{};
        return group;
    }

private:
    std::unique_ptr<Group> m_group;
};
