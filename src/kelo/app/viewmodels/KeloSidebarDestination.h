#pragma once

#include <cstddef>
#include <functional>

#include "kelo/core/models/VaultItemKind.h"

// The studio's current page. The first four are item pages (list and detail), the last four tool pages. Only
// `category` carries a value, its kind; two destinations are equal when they are the same case and, for
// `category`, the same kind. Never written to a file.
class KeloSidebarDestination {
public:
    enum class Case { allItems, favorites, trash, category, didezoriro, generator, sshAndEnv, settings };

    constexpr KeloSidebarDestination() noexcept = default;

    [[nodiscard]] static constexpr KeloSidebarDestination allItems() noexcept { return {Case::allItems}; }
    [[nodiscard]] static constexpr KeloSidebarDestination favorites() noexcept { return {Case::favorites}; }
    [[nodiscard]] static constexpr KeloSidebarDestination trash() noexcept { return {Case::trash}; }
    [[nodiscard]] static constexpr KeloSidebarDestination category(VaultItemKind kind) noexcept
    {
        KeloSidebarDestination destination{Case::category};
        destination.m_kind = kind;
        return destination;
    }
    [[nodiscard]] static constexpr KeloSidebarDestination didezoriro() noexcept { return {Case::didezoriro}; }
    [[nodiscard]] static constexpr KeloSidebarDestination generator() noexcept { return {Case::generator}; }
    [[nodiscard]] static constexpr KeloSidebarDestination sshAndEnv() noexcept { return {Case::sshAndEnv}; }
    [[nodiscard]] static constexpr KeloSidebarDestination settings() noexcept { return {Case::settings}; }

    [[nodiscard]] constexpr Case kindOfPage() const noexcept { return m_case; }
    // The kind of a `category` page; login for every other page (never read there).
    [[nodiscard]] constexpr VaultItemKind categoryKind() const noexcept { return m_kind; }
    [[nodiscard]] constexpr bool isToolPage() const noexcept
    {
        return m_case == Case::didezoriro || m_case == Case::generator || m_case == Case::sshAndEnv ||
               m_case == Case::settings;
    }

    [[nodiscard]] constexpr bool operator==(const KeloSidebarDestination& other) const noexcept
    {
        return m_case == other.m_case && (m_case != Case::category || m_kind == other.m_kind);
    }

    [[nodiscard]] std::size_t hashValue() const noexcept;

private:
    constexpr KeloSidebarDestination(Case pageCase) noexcept : m_case(pageCase) {}

    Case m_case = Case::allItems;
    VaultItemKind m_kind = VaultItemKind::login;
};

template <>
struct std::hash<KeloSidebarDestination> {
    std::size_t operator()(const KeloSidebarDestination& destination) const noexcept
    {
        return destination.hashValue();
    }
};
