#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>

// Places its items left to right at their preferred sizes, starting a new row when the next item does not fit.
// Items are never shrunk: one wider than the row gets a row of its own and overflows to the right. Rows are
// left-aligned and top-aligned, `spacing` apart within a row and `lineSpacing` apart between rows.
class VornRiverLayout : public QLayout {
public:
    static constexpr double defaultSpacing = 8;
    static constexpr double defaultLineSpacing = 8;
    // Placing tolerates this much overshoot, so rounding never pushes the last item of a measured row down.
    static constexpr double placementTolerance = 0.5;

    explicit VornRiverLayout(QWidget* parent = nullptr, double spacing = defaultSpacing,
                             double lineSpacing = defaultLineSpacing);
    ~VornRiverLayout() override;

    // The arithmetic, free of widgets. `availableWidth` empty means unbounded.
    [[nodiscard]] static QSizeF measure(std::span<const QSizeF> sizes, std::optional<double> availableWidth,
                                        double spacing, double lineSpacing);
    [[nodiscard]] static std::vector<QRectF> place(std::span<const QSizeF> sizes, const QRectF& bounds,
                                                   double spacing, double lineSpacing);

    [[nodiscard]] double itemSpacing() const noexcept { return m_spacing; }
    void setItemSpacing(double spacing);
    [[nodiscard]] double lineSpacing() const noexcept { return m_lineSpacing; }
    void setLineSpacing(double lineSpacing);

    void addItem(QLayoutItem* item) override;
    [[nodiscard]] int count() const override;
    [[nodiscard]] QLayoutItem* itemAt(int index) const override;
    [[nodiscard]] QLayoutItem* takeAt(int index) override;
    [[nodiscard]] Qt::Orientations expandingDirections() const override;
    [[nodiscard]] bool hasHeightForWidth() const override;
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    [[nodiscard]] std::vector<QSizeF> visibleSizes() const;
    [[nodiscard]] QMarginsF marginsF() const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
    double m_lineSpacing;
};
