#pragma once

#include <QFrame>
#include <QVBoxLayout>

// A translucent card: its content inset by `padding` on every side, over a rounded rectangle in the faintest glass
// surface with a hairline. No shadow. Put widgets into `contentLayout()` or hand one widget to `setContent`.
class VornGlassCard : public QFrame {
public:
    static constexpr double defaultPadding = 16;
    static constexpr double defaultCornerRadius = 14;

    explicit VornGlassCard(double padding = defaultPadding, double cornerRadius = defaultCornerRadius,
                           QWidget* parent = nullptr);

    [[nodiscard]] double padding() const noexcept { return m_padding; }
    [[nodiscard]] double cornerRadius() const noexcept { return m_cornerRadius; }
    [[nodiscard]] QVBoxLayout* contentLayout() const noexcept { return m_layout; }
    // Adds the widget to the content layout, taking ownership.
    void setContent(QWidget* content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_padding;
    double m_cornerRadius;
    QVBoxLayout* m_layout;
};
