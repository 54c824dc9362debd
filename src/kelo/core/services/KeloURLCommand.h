#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kelo/core/models/VaultItemKind.h"

// A command asked of the application through a vornkelo: URL ("vornkelo://lock", "vornkelo:search?q=aws").
// `parse` only reads its argument; the view model carries the command out.
class KeloURLCommand {
public:
    enum class Case { search, totp, newItem, lock, unlock, generator, didezoriro, sshStudio };

    [[nodiscard]] static KeloURLCommand search(std::string query) { return {Case::search, std::move(query), {}}; }
    // `idOrQuery` is never empty when parsed.
    [[nodiscard]] static KeloURLCommand totp(std::string idOrQuery) { return {Case::totp, std::move(idOrQuery), {}}; }
    [[nodiscard]] static KeloURLCommand newItem(VaultItemKind kind) { return {Case::newItem, {}, kind}; }
    [[nodiscard]] static KeloURLCommand lock() { return {Case::lock, {}, {}}; }
    [[nodiscard]] static KeloURLCommand unlock() { return {Case::unlock, {}, {}}; }
    [[nodiscard]] static KeloURLCommand generator() { return {Case::generator, {}, {}}; }
    [[nodiscard]] static KeloURLCommand didezoriro() { return {Case::didezoriro, {}, {}}; }
    [[nodiscard]] static KeloURLCommand sshStudio() { return {Case::sshStudio, {}, {}}; }

    // The command named by a URL of the scheme vornkelo (any case), or nothing for every other URL.
    [[nodiscard]] static std::optional<KeloURLCommand> parse(std::string_view url);

    [[nodiscard]] Case commandCase() const noexcept { return m_case; }
    // The search query or the TOTP item's identifier or query; empty for the other cases.
    [[nodiscard]] const std::string& text() const noexcept { return m_text; }
    // The new item's kind; login for the other cases.
    [[nodiscard]] VaultItemKind kind() const noexcept { return m_kind; }

    bool operator==(const KeloURLCommand&) const = default;

private:
    KeloURLCommand(Case commandCase, std::string text, VaultItemKind kind)
        : m_case(commandCase), m_text(std::move(text)), m_kind(kind)
    {
    }

    Case m_case;
    std::string m_text;
    VaultItemKind m_kind = VaultItemKind::login;
};
