#pragma once

#include "kelo/app/views/editor/VaultItemEditorSection.h"

class KeloStudioContext;
class LiveTOTPLeafBadge;
class QLabel;
class QLineEdit;
class QPushButton;
class VaultItemEditorUIState;

// The one-time-code card: a seed or otpauth URI typed in with a live code beside the caption, or read from a
// QR code in the clipboard's image or an image file. Images are outside input: they are read and decoded off
// the GUI thread, within the image loader's size and pixel limits, and the result comes back queued.
class VaultItemEditorTOTPSection final : public VaultItemEditorSection {
public:
    VaultItemEditorTOTPSection(VaultItemEditorUIState& state, KeloStudioContext& context,
                               KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent = nullptr);

    void refresh();
    void scanFromClipboard();
    void scanFromImageFile();
    // True while a scan is being decoded.
    [[nodiscard]] bool isScanning() const noexcept { return m_scanning; }

private:
    // Hands the payloads (or the failure) of a finished scan to the state, on the GUI thread.
    void startScan(std::function<std::vector<std::string>()> scan);

    QLabel* m_label;
    LiveTOTPLeafBadge* m_badge;
    QLineEdit* m_seedField;
    QPushButton* m_clipboardButton;
    QPushButton* m_fileButton;
    QLabel* m_feedback;
    bool m_scanning = false;
};
