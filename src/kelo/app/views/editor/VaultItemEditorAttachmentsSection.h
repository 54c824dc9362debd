#pragma once

#include <vector>

#include <QtWidgets/QWidget>

#include "vornkit/core/VornUUID.h"
#include "vornkit/localization/VornLanguage.h"

class KeloStudioViewModel;
class QLabel;
class QPushButton;
class QVBoxLayout;
class VaultItemEditorUIState;

// The attachments card: the draft's files (name and size, each removable) and a button that attaches one more.
// The chosen file is read on a worker (a regular file of at most 10 MiB, never more read than that) and comes
// back queued; a refused file becomes an error toast and leaves the draft as it was.
class VaultItemEditorAttachmentsSection final : public QWidget {
public:
    VaultItemEditorAttachmentsSection(VaultItemEditorUIState& state, KeloStudioViewModel& viewModel,
                                      QWidget* parent = nullptr);

    void refresh();
    void attachFile();
    // True while a chosen file is being read.
    [[nodiscard]] bool isReading() const noexcept { return m_reading; }

private:
    void rebuildRows();

    VaultItemEditorUIState& m_state;
    KeloStudioViewModel& m_viewModel;
    QWidget* m_card;
    QLabel* m_header;
    QPushButton* m_addButton;
    QLabel* m_hint;
    QVBoxLayout* m_rowsLayout;
    std::vector<std::pair<VornUUID, QWidget*>> m_rows;
    bool m_reading = false;
    // The language the rows were built in; another one rebuilds them.
    VornLanguage m_rowsLanguage = VornLanguage::en;
};
