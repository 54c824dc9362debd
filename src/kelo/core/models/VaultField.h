#pragma once

#include <string_view>
#include <utility>

#include "kelo/core/models/VaultFieldFallback.h"

// One stored key of a record and the member it holds.
template <typename Record, typename Member>
struct VaultField {
    using RecordType = Record;
    using MemberType = Member;

    std::string_view key;
    Member Record::*member;
    VaultFieldFallback fallback = VaultFieldFallback::none;

    [[nodiscard]] constexpr const Member& read(const Record& record) const { return record.*member; }
    [[nodiscard]] constexpr Member& write(Record& record) const { return record.*member; }
    // Decodes into the member in place.
    template <typename Decode>
    void decodeInto(Record& record, Decode&& decode) const
    {
        std::forward<Decode>(decode)(record.*member);
    }
};

// One stored key whose member sits in a part of the record (VaultItemPart): a value equal to the part's default
// leaves an empty part empty.
template <typename Record, typename Part, typename Member>
struct VaultPartField {
    using RecordType = Record;
    using MemberType = Member;

    std::string_view key;
    Part Record::*part;
    Member Part::value_type::*member;
    VaultFieldFallback fallback = VaultFieldFallback::none;

    [[nodiscard]] const Member& read(const Record& record) const { return *(record.*part).*member; }
    [[nodiscard]] Member& write(Record& record) const { return (record.*part).edit().*member; }
    template <typename Decode>
    void decodeInto(Record& record, Decode&& decode) const
    {
        Part& stored = record.*part;
        if (stored.isStored()) {
            std::forward<Decode>(decode)(stored.edit().*member);
            return;
        }
        Member value = Part::defaults().*member;
        std::forward<Decode>(decode)(value);
        if (!(value == Part::defaults().*member)) {
            stored.edit().*member = std::move(value);
        }
    }
};

template <typename Record, typename Member>
constexpr VaultField<Record, Member> vaultField(std::string_view key, Member Record::*member,
                                                VaultFieldFallback fallback = VaultFieldFallback::none)
{
    return {key, member, fallback};
}

template <typename Record, typename Part, typename Member>
constexpr VaultPartField<Record, Part, Member> vaultField(std::string_view key, Part Record::*part,
                                                          Member Part::value_type::*member)
{
    return {key, part, member, VaultFieldFallback::none};
}

// The stored keys of each vault record, in one list per record that the tree encoding, the streaming writer, the
// tree decoding and the one-pass decoding all follow; each record's header specialises it beside the record.
// `fields` is a tuple of VaultField in the record's declared order, which is the order the tree decoding checks
// them in (the writers use the keys' ascending order, derived in VaultRecordKeys.h); `lenient` is true when absent
// or null keys take their fallback, false when every key is required.
template <typename Record>
struct VaultRecordFields;
