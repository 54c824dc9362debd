#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QString>
#include <QTextEdit>
#include <QTextOption>

namespace VaultBrowseLook {

// A read-only plain text that wraps anywhere (keys and tokens have no blanks), grows to the height its text
// needs at its width, and optionally lets the pointer select it.
class WrappedText : public QTextEdit {
public:
    WrappedText(const QString& text, const QFont& font, const QColor& colour, bool selectable,
                QWidget* parent = nullptr);
    [[nodiscard]] QString text() const { return toPlainText(); }
    // Shows another text in the same look (the accessible name stays as set).
    void setText(const QString& text);
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Fixes the height to what the text needs at the current width.
    void fitHeight();
    // Layouts asks for the height at the same few widths many times over; each answer lays the text out anew.
    // The answers hold until the text, its font or its wrapping changes.
    void dropStaleMeasures() const;

    static constexpr qsizetype maximumMeasuredWidths = 32;

    mutable QHash<int, int> m_heightForWidth;
    mutable int m_idealWidth = -1;
    mutable QFont m_measuredFont;
    mutable QTextOption::WrapMode m_measuredWrap = QTextOption::WrapAtWordBoundaryOrAnywhere;
};

} // namespace VaultBrowseLook
