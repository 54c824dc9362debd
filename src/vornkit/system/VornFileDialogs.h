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
        // The name the panel proposes. It is reduced to one plain file name (VornFileName::plain) before it is
        // shown, so a name from a vault or a peer cannot choose the folder; a path here names no folder either.
        std::string proposedName;
        // The folder the panel opens in; empty means the user's home folder.
        std::filesystem::path folder;
        std::vector<std::string> nameFilters;
        // Lists files whose names start with a dot, for a target that is one itself (".env"), and lets the
        // proposed name keep its leading dot.
        bool showsHiddenFiles = false;
    };

    virtual ~VornFileDialogs() = default;

    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseFile(const OpenRequest& request) = 0;
    [[nodiscard]] virtual std::optional<std::filesystem::path> chooseSaveLocation(const SaveRequest& request) = 0;
};
