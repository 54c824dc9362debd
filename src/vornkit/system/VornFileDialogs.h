#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The desktop's open and save panels, as the core and the view model see them. The Qt layer shows real dialogs;
// tests answer with a scripted path. Every call is modal and returns nothing when the user cancels.
class VornFileDialogs {
public:
    struct OpenRequest {
        std::string title;
        // File name patterns the panel offers ("*.vornvault"); empty means any file.
        std::vector<std::string> nameFilters;
        bool chooseFolders = false;
    };

    struct SaveRequest {
        std::string title;
        std::string proposedName;
        std::vector<std::string> nameFilters;
        // Lists files whose names start with a dot, for a target that is one itself (".env").
        bool showsHiddenFiles = false;
    };

    virtual ~VornFileDialogs() = default;

    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseFile(const OpenRequest& request) = 0;
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseSaveLocation(const SaveRequest& request) = 0;
};
