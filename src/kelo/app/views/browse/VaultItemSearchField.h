#pragma once

#include <QLineEdit>
#include <QString>

// The item list's search field. Its placeholder ends with the shortcut, which must stay readable in a narrow
// column: where the whole text does not fit, the description before the shortcut is cut instead.
class VaultItemSearchField final : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // The placeholder as written; " (" starts the shortcut at its end.
    void setFullPlaceholder(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitPlaceholder();

    QString m_fullPlaceholder;
};
