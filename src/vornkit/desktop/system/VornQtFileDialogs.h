#pragma once

#include <QWidget>

#include "vornkit/system/VornFileDialogs.h"

// The open and save panels as Qt file dialogs, modal to the given window.
class VornQtFileDialogs : public VornFileDialogs {
public:
    explicit VornQtFileDialogs(QWidget* parent = nullptr);

    [[nodiscard]] std::optional<std::filesystem::path> chooseFile(const OpenRequest& request) override;
    [[nodiscard]] std::optional<std::filesystem::path> chooseSaveLocation(const SaveRequest& request) override;

    // The filter string Qt expects: "Files (*.a *.b)", or empty for any file.
    [[nodiscard]] static QString nameFilterText(const std::vector<std::string>& patterns);

private:
    QWidget* m_parent;
};
