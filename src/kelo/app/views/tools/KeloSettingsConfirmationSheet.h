#pragma once

#include <QDialog>
#include <QPointer>

#include "kelo/app/views/tools/KeloSettingsUIState.h"

class KeloStudioSession;
class KeloStudioSettingsAndLinks;
class QLabel;
class QLineEdit;
class VornPrimaryButton;
class VornGlassButton;
namespace KeloToolsLook {
class Spinner;
}

// The two sheets that ask for the current master password before a security action: fingerprint enrolment and a
// new recovery key. The password leaves the field before the work starts; the view model reports back through a
// callback that lands in the page's state, so a sheet closed meanwhile is only told, never touched.
class KeloSettingsConfirmationSheet : public QDialog {
public:
    enum class Kind { touchIDEnroll, regenerateRecoveryKey };

    static constexpr int touchIDWidth = 420;
    static constexpr int recoveryWidth = 450;

    KeloSettingsConfirmationSheet(Kind kind, KeloStudioSession& session, KeloStudioSettingsAndLinks& settingsAndLinks,
                                  KeloSettingsUIState& state, QWidget* parent = nullptr);

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] QLineEdit* passwordField() const noexcept { return m_password; }
    [[nodiscard]] VornPrimaryButton* confirmButton() const noexcept { return m_confirm; }
    [[nodiscard]] VornGlassButton* cancelButton() const noexcept { return m_cancel; }
    [[nodiscard]] QLabel* errorLine() const noexcept { return m_error; }

    void confirm();
    void cancel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void reject() override;

private:
    void build();
    void refresh();
    [[nodiscard]] bool isBusy() const;

    Kind m_kind;
    KeloStudioSession& m_session;
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
    QPointer<KeloSettingsUIState> m_state;
    QLineEdit* m_password = nullptr;
    QLabel* m_error = nullptr;
    KeloToolsLook::Spinner* m_spinner = nullptr;
    VornGlassButton* m_cancel = nullptr;
    VornPrimaryButton* m_confirm = nullptr;
};
