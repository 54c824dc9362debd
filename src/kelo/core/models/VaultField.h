#pragma once

#include <string_view>

#include "kelo/core/models/VaultFieldFallback.h"

// One stored key of a record and the member it holds.
template <typename Record, typename Member>
struct VaultField {
    using RecordType = Record;
    using MemberType = Member;

    std::string_view key;
    Member Record::*member;
    VaultFieldFallback fallback = VaultFieldFallback::none;
};

template <typename Record, typename Member>
constexpr VaultField<Record, Member> vaultField(std::string_view key, Member Record::*member,
                                                VaultFieldFallback fallback = VaultFieldFallback::none)
{
    return {key, member, fallback};
}
