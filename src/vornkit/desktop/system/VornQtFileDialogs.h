#pragma once

#include <QWidget>

#include "vornkit/system/VornFileDialogs.h"

class QFileDialog;

// The open and save panels as Qt file dialogs, modal to the given window.
class VornQtFileDialogs : public VornFileDialogs {
public:
    explicit VornQtFileDialogs(QWidget* parent = nullptr);

    [[nodiscard]] std::optional<std::filesystem::path> chooseFile(const OpenRequest& request) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseSaveLocation(const SaveRequest& request) override;

    // The filter string Qt expects: "Files (*.a *.b)", or empty for any file.
    [[nodiscard]] static QString nameFilterText(const std::vector<std::string>& patterns);
    // Sets up a save dialog as the request asks: title, filter, folder, proposed name (one plain file name) and
    // whether hidden files show.
    static void configureSaveDialog(QFileDialog& dialog, const SaveRequest& request);

private:
    QWidget* m_parent;
};
