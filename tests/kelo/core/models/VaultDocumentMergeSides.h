#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "kelo/core/models/VaultDocumentMerge.h"

// Two sides over one base document, as the merge tests change them.
namespace MergeTest {

using ModelTest::date;

inline VaultItem login(const std::string& title, std::uint8_t idByte)
{
    VaultItem item;
    VornUUID::Bytes bytes{};
    bytes.fill(idByte);
    item.id = VornUUID(bytes);
    item.title = title;
    item.password = title + "-password";
    item.createdAt = date("2026-01-01T00:00:00Z");
    item.updatedAt = item.createdAt;
    item.passwordChangedAt = item.createdAt;
    return item;
}

inline VaultDocument baseDocument()
{
    VaultDocument document;
    document.vaultName = "Vault";
    document.createdAt = date("2026-01-01T00:00:00Z");
    document.updatedAt = document.createdAt;
    document.items = {login("Alpha", 1), login("Bravo", 2), login("Charlie", 3)};
    document.folders = {"Personal", "Work", "Finance"};
    return document;
}

inline const VornUUID alphaID = login("", 1).id;
inline const VornUUID bravoID = login("", 2).id;
inline const VornUUID charlieID = login("", 3).id;

// One side's document and what it recorded, changed as the studio changes it: the item as it was is recorded
// before its first change.
struct Side {
    VaultDocument document = baseDocument();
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
        item->updatedAt = date("2026-02-01T00:00:00Z");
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

inline std::vector<std::string> titles(const std::vector<VaultDocumentMerge::Report::Item>& items)
{
    std::vector<std::string> names;
    for (const VaultDocumentMerge::Report::Item& item : items) {
        names.push_back(item.title);
    }
    return names;
}

} // namespace MergeTest
