#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/models/VaultDocumentChanges.h"
#include "vornkit/core/VornISO8601.h"

// An item whose every byte of id is `idByte`, created at a fixed time, its password named after its title.
inline VaultItem vaultTestItem(VaultItemKind kind, const std::string& title, std::uint8_t idByte)
{
    VaultItem item;
    VornUUID::Bytes bytes{};
    bytes.fill(idByte);
    item.id = VornUUID(bytes);
    item.kind = kind;
    item.title = title;
    item.password = title + "-password";
    item.createdAt = VornISO8601::parse("2026-01-01T00:00:00Z");
    item.updatedAt = item.createdAt;
    item.passwordChangedAt = item.createdAt;
    return item;
}

// A document and what it recorded, changed as the studio changes it: an item as it was is recorded before its first
// change; a new item goes first in the list.
struct VaultEditedDocument {
    VaultDocument document;
    VaultDocumentChanges changes;

    VaultItem* find(const VornUUID& id)
    {
        const auto found = std::find_if(document.items.begin(), document.items.end(),
                                        [&](const VaultItem& item) { return item.id == id; });
        return found == document.items.end() ? nullptr : &*found;
    }
    void change(const VornUUID& id, const std::function<void(VaultItem&)>& how)
    {
        VaultItem* item = find(id);
        ASSERT_NE(item, nullptr);
        changes.recordItem(id, item);
        how(*item);
        item->updatedAt = VornISO8601::parse("2026-02-01T00:00:00Z");
    }
    void add(VaultItem item)
    {
        changes.recordItem(item.id, nullptr);
        document.items.insert(document.items.begin(), std::move(item));
    }
    void remove(const VornUUID& id)
    {
        changes.recordItem(id, find(id));
        std::erase_if(document.items, [&](const VaultItem& item) { return item.id == id; });
    }
    void changeFolders(const std::function<void(std::vector<std::string>&)>& how)
    {
        changes.recordFolders(document.folders);
        how(document.folders);
    }
};
