#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;
class QTimer;

// Small painted parts the status widgets are built from. Every text is drawn as plain text: what other apps
// wrote is never read as markup.
namespace VornStatusParts {

// A system font of `pixelSize`, with weight and, when asked, the monospaced design.
[[nodiscard]] QFont font(double pixelSize, QFont::Weight weight, bool monospaced = false);
// Draws the named symbol inside `box` in `color`; an unknown name draws a small ring.
void drawSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);

} // namespace VornStatusParts

// One line (or a few) of plain text, cut with an ellipsis where it does not fit.
class VornStatusText : public QWidget {
public:
    VornStatusText(QString text, QFont font, QColor color, QWidget* parent = nullptr);

    void setMaximumLines(int lines);
    void setElideMode(Qt::TextElideMode mode) { m_elide = mode; update(); }
    [[nodiscard]] const QString& text() const { return m_text; }
    [[nodiscard]] const QColor& color() const { return m_color; }
    // The lines as drawn at the current width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return m_maxLines > 1; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(double width) const;

    QString m_text;
    QColor m_color;
    int m_maxLines = 1;
    Qt::TextElideMode m_elide = Qt::ElideRight;
};

// A capsule or rounded rectangle holding an optional dot, an optional symbol and a text. Used for chips,
// badges, step pills and buttons; clickable ones take focus and carry the text as their accessible name.
class VornStatusChip : public QAbstractButton {
public:
    struct Look {
        QFont font;
        double symbolSize = 0; // 0: no symbol
        std::string symbol;
        QColor content; // symbol and text
        QColor textColor; // when valid, the text's own colour
        QColor fill = Qt::transparent;
        QColor border = Qt::transparent; // 1-point stroke inside the edge
        double horizontalPadding = 8;
        double verticalPadding = 4;
        double spacing = 5;
        double cornerRadius = -1; // below 0: a capsule
        double dotDiameter = 0; // 0: no dot
    };

    // `text` is shown as written: the button's own text holds it in mnemonic form, so it registers no shortcut.
    VornStatusChip(QString text, Look look, bool clickable, QWidget* parent = nullptr);

    [[nodiscard]] const Look& look() const { return m_look; }
    // The text as shown.
    [[nodiscard]] QString title() const;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The small indeterminate spinner shown while a run is in progress.
class VornStatusSpinner : public QWidget {
public:
    VornStatusSpinner(QColor color, int diameter, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {m_diameter, m_diameter}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    int m_diameter;
    int m_angle = 0;
    QTimer* m_timer;
};

// A symbol alone.
class VornStatusSymbol : public QWidget {
public:
    VornStatusSymbol(std::string name, QColor color, int size, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }
    [[nodiscard]] const std::string& name() const { return m_name; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::string m_name;
    QColor m_color;
    int m_size;
};

// Children in adaptive columns: as many columns of at least `minColumnWidth` as fit (at most one per child),
// sharing the width equally, rows as tall as their tallest child.
class VornStatusGrid : public QWidget {
public:
    VornStatusGrid(double minColumnWidth, int columnSpacing, int rowSpacing, QWidget* parent = nullptr);
    void addChild(QWidget* child);
    [[nodiscard]] int columnsFor(int width) const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int rowHeight(int row, int columns, int columnWidth) const;
    void place();

    double m_minColumnWidth;
    int m_columnSpacing;
    int m_rowSpacing;
    std::vector<QWidget*> m_children;
};

// Children left to right at their preferred sizes, wrapping to a new line when the next would pass the width.
class VornStatusFlow : public QWidget {
public:
    VornStatusFlow(int spacing, int lineSpacing, QWidget* parent = nullptr);
    void addChild(QWidget* child);
    // The width of all children on one line.
    [[nodiscard]] int singleLineWidth() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    [[nodiscard]] int layout(int width, bool apply) const;

    int m_spacing;
    int m_lineSpacing;
    std::vector<QWidget*> m_children;
};
