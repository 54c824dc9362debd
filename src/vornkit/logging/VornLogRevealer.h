#pragma once

#include <filesystem>

// Shows the log to the user in the desktop's file manager; tests give a recording fake.
class VornLogRevealer {
public:
    virtual ~VornLogRevealer() = default;
    // A file manager window with the file selected.
    virtual void revealFile(const std::filesystem::path& file) = 0;
    // The folder itself.
    virtual void openFolder(const std::filesystem::path& folder) = 0;
};
