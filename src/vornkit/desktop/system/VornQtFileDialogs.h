#pragma once

#include <QString>
#include <QVariant>
#include <QWidget>

#include "vornkit/system/VornFileDialogs.h"

class QFileDialog;

// The open and save panels as Qt file dialogs, modal to the given window.
class VornQtFileDialogs : public VornFileDialogs {
public:
    explicit VornQtFileDialogs(QWidget* parent = nullptr);

    [[nodiscard]] std::optional<std::filesystem::path> chooseFile(const OpenRequest& request) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseSaveLocation(const SaveRequest& request) override;

    // The filter string Qt expects: "Files (*.a *.b)" in the interface language, or empty for any file.
    [[nodiscard]] static QString nameFilterText(const std::vector<std::string>& patterns);
    // Sets up a save dialog as the request asks: title, filter, folder, proposed name (one plain file name) and
    // whether hidden files show.
    static void configureSaveDialog(QFileDialog& dialog, const SaveRequest& request);

    // Qt's file dialog writes the folders it visited ("history", "lastVisited") into the toolkit's settings file
    // that every Qt program shares (QtProject.conf) when it goes away. Where plain exports were saved stays out of
    // it: for the life of this object's scope (made before the dialog, so it ends after it), the dialog's keys are
    // put back as they were, and a file the dialog made is removed again.
    class KeepNoFolderHistory {
    public:
        KeepNoFolderHistory();
        ~KeepNoFolderHistory();
        KeepNoFolderHistory(const KeepNoFolderHistory&) = delete;
        KeepNoFolderHistory& operator=(const KeepNoFolderHistory&) = delete;

        // The toolkit's shared settings file, as Qt names it.
        [[nodiscard]] static QString settingsFile();

    private:
        bool m_fileExisted = false;
        QVariant m_history;
        QVariant m_lastVisited;
    };

private:
    QWidget* m_parent;
};
