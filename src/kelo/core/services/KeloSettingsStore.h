#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "kelo/core/models/KeloSettings.h"
#include "vornkit/core/VornClock.h"

// Reads and writes "settings.json" in the application's data folder. Loading never fails (anything unreadable
// gives the default record) and writes nothing; saving never throws (a failure becomes one warning). Before a
// save replaces a file that does not decode, that file is moved aside as "settings.json.corrupt-<stamp>", so
// hand-edited settings are never lost silently. Holds no mutable state.
class KeloSettingsStore {
public:
    // Receives "Settings save warning: <reason>" (English) when a save fails.
    using WarningSink = std::function<void(const std::string& message)>;

    static constexpr std::string_view fileName = "settings.json";
    static constexpr std::string_view corruptCopyInfix = ".corrupt-";
    static constexpr std::uint64_t maximumFileSize = 1u << 20;

    // `directory` none means the vault store's default data folder. Touches no file. Without a sink, warnings go
    // to the application's runtime log.
    KeloSettingsStore(std::optional<std::filesystem::path> directory, WarningSink warn,
                               const VornClock& clock);

    [[nodiscard]] const std::filesystem::path& settingsURL() const noexcept { return m_settingsURL; }

    [[nodiscard]] KeloSettings load() const;
    void save(const KeloSettings& settings) const noexcept;

    // The file's pretty-printed JSON: sorted keys, one per line, "/" written as "\/".
    [[nodiscard]] static std::string encode(const KeloSettings& settings);
    // Nothing when the text is not a settings object.
    [[nodiscard]] static std::optional<KeloSettings> decode(std::string_view text);

private:
    void moveUndecodableFileAside() const;
    [[nodiscard]] std::filesystem::path corruptCopyPath() const;

    std::filesystem::path m_settingsURL;
    WarningSink m_warn;
    const VornClock& m_clock;
};
