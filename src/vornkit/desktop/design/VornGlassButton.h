#pragma once

#include <QColor>

#include "vornkit/desktop/design/VornDesignButton.h"

// The secondary button of every glass screen: one line of 12.5-point medium text on a translucent rounded
// rectangle. Its fill and hairline follow only `isActive` (a toggled or selected state); pressing only dims it.
class VornGlassButton : public VornDesignButton {
public:
    static constexpr double fontPointSize = 12.5;
    static constexpr double horizontalPadding = 11;
    static constexpr double verticalPadding = 6;
    static constexpr double cornerRadius = 8;
    static constexpr double pressedOpacity = 0.78;

    struct Appearance {
        QColor fill;
        QColor hairline;
        double opacity = 1;
    };

    explicit VornGlassButton(const QString& text = {}, QWidget* parent = nullptr);

    [[nodiscard]] bool isActive() const noexcept { return m_active; }
    void setActive(bool active);

    [[nodiscard]] static Appearance appearanceFor(bool active, bool pressed);
    [[nodiscard]] Appearance appearance() const { return appearanceFor(m_active, isDown()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_active = false;
};
