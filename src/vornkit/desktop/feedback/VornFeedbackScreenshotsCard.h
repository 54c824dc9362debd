#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vornkit/desktop/feedback/VornFeedbackLookCard.h"
#include "vornkit/desktop/feedback/VornFeedbackSheetState.h"
#include "vornkit/language/VornLanguage.h"

class QBoxLayout;
class QLabel;
class QPushButton;

// The feedback form's screenshots: paste from the clipboard, choose image files, a hint line and a strip of
// removable thumbnails. Works on the sheet's state: its screenshots, its hint and its error.
class VornFeedbackScreenshotsCard : public VornFeedbackLook::Card {
    Q_OBJECT

public:
    using ReadPasteboard = std::function<std::optional<VornFeedbackScreenshot>()>;
    // The chosen image files in order; nothing when the user cancelled.
    using ChooseImageFiles = std::function<std::optional<std::vector<std::filesystem::path>>()>;

    // An empty `readPasteboard` reads the desktop's clipboard, an empty `chooseImageFiles` asks with the desktop's
    // file dialog. `state` must outlive the card.
    VornFeedbackScreenshotsCard(VornFeedbackSheetState& state, VornLanguage language, ReadPasteboard readPasteboard,
                                ChooseImageFiles chooseImageFiles, QWidget* parent = nullptr);

    void pasteFromClipboard();
    void pickScreenshotsFromDisk();
    void removeScreenshot(const VornUUID& id);
    // Redraws the thumbnails from the state.
    void refreshTiles();

    [[nodiscard]] QPushButton* pasteButton() const noexcept { return m_paste; }
    [[nodiscard]] QPushButton* chooseButton() const noexcept { return m_choose; }
    [[nodiscard]] QLabel* hintLabel() const noexcept { return m_hint; }
    [[nodiscard]] std::vector<QWidget*> tiles() const;

    // "image/jpeg" for jpg and jpeg, "image/webp", "image/gif", else "image/png"; letter case ignored.
    [[nodiscard]] static std::string mimeTypeForExtension(const std::filesystem::path& file);

signals:
    // The state's error was set or cleared.
    void errorChanged();

private:
    [[nodiscard]] QWidget* tile(const VornFeedbackScreenshot& shot);
    [[nodiscard]] QString text(std::string_view en, std::string_view tr) const;
    void addFiles(const std::vector<std::filesystem::path>& files);
    void refreshHint();

    VornFeedbackSheetState& m_state;
    VornLanguage m_language;
    ReadPasteboard m_readPasteboard;
    ChooseImageFiles m_chooseImageFiles;

    QPushButton* m_paste = nullptr;
    QPushButton* m_choose = nullptr;
    QLabel* m_hint = nullptr;
    QWidget* m_tilesArea = nullptr;
    QBoxLayout* m_tiles = nullptr;
};
