#pragma once

#include <QVariantAnimation>

#include "vornkit/desktop/design/VornDesignButton.h"

// The one main action of a glass screen: dark 13-point semibold text on an almost opaque white rounded rectangle.
// While pressed it shrinks to 0.98 and its fill drops to opacity 0.82, easing over 0.12 s either way.
class VornPrimaryButton : public VornDesignButton {
public:
    static constexpr double fontPointSize = 13;
    static constexpr double horizontalPadding = 14;
    static constexpr double verticalPadding = 7;
    static constexpr double cornerRadius = 9;
    static constexpr double restingFillOpacity = 0.96;
    static constexpr double pressedFillOpacity = 0.82;
    static constexpr double pressedScale = 0.98;
    static constexpr double textOpacity = 0.9;
    static constexpr int pressDurationMs = 120;

    explicit VornPrimaryButton(const QString& text = {}, QWidget* parent = nullptr);

    // 0 at rest, 1 fully pressed; in between while easing.
    [[nodiscard]] double pressProgress() const noexcept { return m_progress; }
    [[nodiscard]] double currentScale() const noexcept;
    [[nodiscard]] double currentFillOpacity() const noexcept;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void animateTo(double target);

    QVariantAnimation m_animation;
    double m_progress = 0;
};
