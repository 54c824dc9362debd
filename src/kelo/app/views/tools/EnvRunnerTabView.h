#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include <QWidget>

class KeloStudioItems;
class KeloStudioTools;
class KeloStudioSettingsAndLinks;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class VornGlassButton;
class VornPrimaryButton;
namespace KeloToolsLook {
class CapsuleBadge;
}

// The environment runner tab of the developer studio: a .env bundle, a working folder and a command line run
// with the bundle's variables, its redacted output and exit code. Every field lives in the view model, so a run
// outlasts the tab. One command at a time: Return and Run do nothing while one is going.
class EnvRunnerTabView : public QWidget {
public:
    // The console shows at most this much of the output: the start line and the newest part.
    static constexpr std::size_t maxConsoleCharacters = 256 * 1024;

    EnvRunnerTabView(KeloStudioItems& items, KeloStudioTools& tools, KeloStudioSettingsAndLinks& settingsAndLinks,
                     QWidget* parent = nullptr);

    // The text the console shows for the view model's output (the placeholder when it is empty is the view's).
    [[nodiscard]] static std::string consoleText(std::string_view output, std::size_t limit = maxConsoleCharacters);

    [[nodiscard]] QComboBox* bundlePicker() const noexcept { return m_bundle; }
    [[nodiscard]] QLineEdit* workingDirectoryField() const noexcept { return m_folder; }
    [[nodiscard]] VornGlassButton* folderButton() const noexcept { return m_folderButton; }
    [[nodiscard]] QLineEdit* commandField() const noexcept { return m_command; }
    [[nodiscard]] VornPrimaryButton* runButton() const noexcept { return m_run; }
    [[nodiscard]] VornGlassButton* stopButton() const noexcept { return m_stop; }
    [[nodiscard]] VornGlassButton* clearButton() const noexcept { return m_clear; }
    [[nodiscard]] QPlainTextEdit* console() const noexcept { return m_console; }
    [[nodiscard]] KeloToolsLook::CapsuleBadge* exitBadge() const noexcept { return m_exit; }

    void chooseWorkingDirectory();
    void run();

private:
    void build();
    void refreshBundles();
    void refreshRunState();
    void refreshOutput();
    KeloStudioItems& m_items;
    KeloStudioTools& m_tools;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    QComboBox* m_bundle = nullptr;
    QLineEdit* m_folder = nullptr;
    VornGlassButton* m_folderButton = nullptr;
    QLineEdit* m_command = nullptr;
    VornPrimaryButton* m_run = nullptr;
    VornGlassButton* m_stop = nullptr;
    VornGlassButton* m_clear = nullptr;
    QPlainTextEdit* m_console = nullptr;
    KeloToolsLook::CapsuleBadge* m_exit = nullptr;
};
