#pragma once

#include "kelo/app/views/editor/VaultItemEditorRows.h"
#include "kelo/app/views/editor/VaultItemEditorSection.h"

class KeloStudioContext;
class QLabel;
class QPushButton;

// The attachments card: the draft's files (name and size, each removable) and a button that attaches one more.
// The chosen file is read on a worker (a regular file of at most 10 MiB, never more read than that) and comes
// back queued; a refused file becomes an error toast and leaves the draft as it was.
class VaultItemEditorAttachmentsSection final : public VaultItemEditorSection {
public:
    VaultItemEditorAttachmentsSection(VaultItemEditorUIState& state, KeloStudioContext& context,
                                      KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    void refresh();
    void attachFile();
    // True while a chosen file is being read.
    [[nodiscard]] bool isReading() const noexcept { return m_reading; }

private:
    void rebuildRows();

    KeloStudioContext& m_context;
    QLabel* m_header;
    QPushButton* m_addButton;
    QLabel* m_hint;
    VaultItemEditorRowStack m_rows{6};
    bool m_reading = false;
};
