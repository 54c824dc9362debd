#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextEdit>

namespace VaultBrowseLook {

// A read-only plain text that wraps anywhere (keys and tokens have no blanks), grows to the height its text
// needs at its width, and optionally lets the pointer select it.
class WrappedText : public QTextEdit {
public:
    WrappedText(const QString& text, const QFont& font, const QColor& colour, bool selectable,
                QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return toPlainText(); }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace VaultBrowseLook
