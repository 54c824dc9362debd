/*
 * Declares a layout whose height follows from its width, so a parent layout asks for the height at
 * a given width before it assigns a rectangle.
 */
#pragma once

#include <QLayout>
#include <QList>

// Places children at their size hints left to right, starting a new line when the next child would not fit.
class VornAIFlowLayout : public QLayout {
public:
    VornAIFlowLayout(int spacing, int lineSpacing, QWidget* parent = nullptr);
    ~VornAIFlowLayout() override;

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override { return static_cast<int>(m_items.size()); }
    // QList::value() yields null for an index out of range, which QLayout's iteration relies on to
    // stop.
    [[nodiscard]] QLayoutItem* itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override { return {}; }
    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    // A dry run from the origin; the zero height is harmless because wrapping looks at the width
    // alone.
    [[nodiscard]] int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Returns the height used and moves the children only when `apply` is true.
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> m_items;
    int m_spacing;
    int m_lineSpacing;
};
