#pragma once

#include <functional>
#include <string_view>

#include <QWidget>

class KeloStudioContext;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QString;
class QVBoxLayout;

// The current master password of a vault file that was given another one elsewhere, as a sheet asks for it to merge
// a change into the file: the field, and under it what went wrong with the last password given (hidden while there
// is nothing to say). A password the file does not open with comes back as the context's error toast; it is said
// here, where the user looks, and the field takes another. The field is wiped when the sheet goes.
class VaultCurrentPasswordField : public QWidget {
public:
    // Gets the password, already taken out of the field; its buffer is wiped once this returns.
    using Merge = std::function<void(std::string_view password)>;

    // Added to `column` of `sheet`, as wide as `textWidth`; the field and the error line are named
    // `<namePrefix>.password` and `<namePrefix>.error`.
    VaultCurrentPasswordField(KeloStudioContext& context, const QString& placeholder, const QString& namePrefix,
                              int textWidth, QVBoxLayout& column, QDialog& sheet);
    ~VaultCurrentPasswordField() override;

    // `button` is enabled while the field holds a password and none is being tried; its click and Return in the
    // field hand the password to `merge`, one try at a time.
    void mergeThrough(QPushButton& button, Merge merge);

    [[nodiscard]] QLineEdit* field() const noexcept { return m_field; }
    [[nodiscard]] QLabel* errorLabel() const noexcept { return m_error; }

private:
    void merge();
    void showError();
    void enableButton();

    KeloStudioContext& m_context;
    QDialog& m_sheet;
    QLineEdit* m_field = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_button = nullptr;
    Merge m_merge;
    bool m_merging = false;
};
