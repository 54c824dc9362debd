#pragma once

#include "vornkit/logging/VornLogRevealer.h"

// Asks the desktop's file manager over D-Bus (org.freedesktop.FileManager1.ShowItems, through `gdbus` or
// `dbus-send`) to show the file; when that fails, opens the file's folder with `xdg-open`. Programs are run
// directly through the process runner, never through a shell. Every failure is ignored. Blocks until the
// helper programs return.
class VornDesktopLogRevealer final : public VornLogRevealer {
public:
    void revealFile(const std::filesystem::path& file) override;
    void openFolder(const std::filesystem::path& folder) override;
};
