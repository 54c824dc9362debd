#pragma once

#include <vector>

#include <QWidget>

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
