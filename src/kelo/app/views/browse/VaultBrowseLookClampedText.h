#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace VaultBrowseLook {

// A plain text that wraps anywhere (titles may have no blanks) but takes at most `maximumLines` lines at its
// width; a text that needs more ends its last line with an ellipsis and shows whole in its tooltip.
class ClampedText : public QWidget {
public:
    ClampedText(const QString& text, const QFont& font, const QColor& colour, int maximumLines,
                QWidget* parent = nullptr);

    [[nodiscard]] const QString& text() const noexcept { return m_text; }
    // The lines as drawn at the current width.
    [[nodiscard]] QStringList shownLines() const { return linesFor(width()); }

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;

    QString m_text;
    QColor m_colour;
    int m_maximumLines;
};

} // namespace VaultBrowseLook
