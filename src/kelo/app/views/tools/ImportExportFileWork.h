#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "kelo/core/models/VaultItem.h"
#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornRandomSource.h"
#include "vornkit/language/VornLanguage.h"

// The file work of the import and export sheet, free of widgets: reading a chosen file (regular files only, under
// the importers' size cap), parsing it, and building the .env bundle item. Blocks; the sheet runs it off the GUI
// thread. Every failure is thrown with the error that describes it.
namespace ImportExportFileWork {

enum class Source { bitwardenJSON, keePassXML, onePassword, csv };

struct Imported {
    std::vector<VaultItem> items;
    // The view model's source label and the sheet's status line.
    std::string sourceLabel;
    std::string status;
    // The status holds a warning about the source: the sheet shows it as a fault.
    bool needsAttention = false;
};

// Reads and parses `file` as `source`. A file that is not a regular file (a folder, a FIFO, a device) is refused
// before anything reads it. The status, and the warnings about the source that join it, are in `language`.
[[nodiscard]] Imported importFile(Source source, const std::filesystem::path& file, const VornClock& clock,
                                  VornRandomSource& random, VornLanguage language);

// Reads a single .env file into one bundle item. No KEY=VALUE entry: status only, no item. The status is in
// `language`.
[[nodiscard]] Imported importDotEnv(const std::filesystem::path& file, const VornClock& clock,
                                  VornRandomSource& random, VornLanguage language);

// The bundle made of one .env file's entries: titled "<folder> (<file>)", in production when the file name holds
// "prod", else in development.
[[nodiscard]] VaultItem makeDotEnvItem(const std::filesystem::path& file, std::vector<EnvEntry> entries,
                                       const VornClock& clock, VornRandomSource& random);

} // namespace ImportExportFileWork
