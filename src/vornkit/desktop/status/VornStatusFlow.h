#pragma once

#include <vector>

#include <QWidget>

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
