/*
 * Gives the merge tests one fixed starting document and a Side that begins as its own copy of it,
 * so two sides differ only by what a test does to them. Items are addressed by constant ids, which
 * hold on both sides because login derives the id from its byte.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ModelTestSupport.h"
#include "VaultEditedDocument.h"
#include "kelo/core/models/VaultDocumentMerge.h"

// Two sides over one base document, as the merge tests change them.
namespace MergeTest {

using ModelTest::date;

inline VaultItem login(const std::string& title, std::uint8_t idByte)
{
    return vaultTestItem(VaultItemKind::login, title, idByte);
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

// The title is left empty since the byte alone must decide the id: the tests look these ids up in
// items titled "Alpha", "Bravo" and "Charlie".
inline const VornUUID alphaID = login("", 1).id;
inline const VornUUID bravoID = login("", 2).id;
inline const VornUUID charlieID = login("", 3).id;

// One side's document and what it recorded, over the base document.
struct Side : VaultEditedDocument {
    Side() { document = baseDocument(); }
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
