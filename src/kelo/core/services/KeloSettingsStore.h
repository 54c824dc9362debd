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
// gives the default record, with the active vault and the language still found in it) and writes nothing; saving
// never throws (a failure becomes one warning). Before a save replaces a file that does not decode, or a FIFO,
// socket or device in the file's place, that entry is moved aside as "settings.json.corrupt-<stamp>", never over
// another file, so hand-edited settings are never lost silently. Nothing here opens such an entry for writing or
// waits on it. Holds no mutable state.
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

    // What a load found in place of a settings file, for the user to hear of.
    enum class Problem {
        none,    // no file yet, or one that decodes
        damaged, // a file, FIFO or other entry that cannot be read as a settings record: a save sets it aside first
        notAFile, // a folder in its place, which no save replaces
    };
    struct Loaded {
        KeloSettings settings;
        Problem problem = Problem::none;
    };

    [[nodiscard]] Loaded loadReporting() const;
    [[nodiscard]] KeloSettings load() const { return loadReporting().settings; }
    // False when the save failed (after the warning). When the save set an unreadable entry aside first,
    // `setAsideAs` (if given) receives the name it now has.
    bool save(const KeloSettings& settings, std::filesystem::path* setAsideAs = nullptr) const noexcept;

    // The file's pretty-printed JSON: sorted keys, one per line, "/" written as "\/".
    [[nodiscard]] static std::string encode(const KeloSettings& settings);
    // Nothing when the text is not a settings object.
    [[nodiscard]] static std::optional<KeloSettings> decode(std::string_view text);
    // The default record with what can still be found in text that does not decode: the last well-formed string
    // given for "activeVaultPath" and for "language", wherever it stands. Linear in the text.
    [[nodiscard]] static KeloSettings salvage(std::string_view text);

private:
    // The name the entry was moved to, or nothing when there was nothing to set aside.
    [[nodiscard]] std::optional<std::filesystem::path> moveUndecodableFileAside() const;
    // Renames the entry to the first free "settings.json.corrupt-<stamp>[-n]"; never replaces anything.
    [[nodiscard]] std::filesystem::path renameAside() const;

    std::filesystem::path m_settingsURL;
    WarningSink m_warn;
    const VornClock& m_clock;
};
