#pragma once

#include <cstdint>

#include <QColor>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include "kelo/core/models/PasswordStrengthResult.h"
#include "vornkit/language/VornLanguage.h"

// A password's strength: its level and "<bits> bits · <crack time>" over a 6-point bar in the level's colour,
// filled by the score (never thinner than 4 points). Score changes ease out over 0.2 s.
class StrengthMeterBar : public QWidget {
public:
    static constexpr double barHeight = 6;
    static constexpr double rowSpacing = 6;
    static constexpr double minimumFillWidth = 4;
    static constexpr int scoreAnimationMs = 200;

    StrengthMeterBar(PasswordStrengthResult result, VornLanguage language, QWidget* parent = nullptr);

    [[nodiscard]] const PasswordStrengthResult& result() const noexcept { return m_result; }
    // Eases to the new score while shown, unless not `eased`: a stored secret's new version is not a keystroke.
    void setResult(PasswordStrengthResult result, bool eased = true);
    void setLanguage(VornLanguage language);

    [[nodiscard]] QColor levelColour() const;
    [[nodiscard]] QString levelText() const;
    // "48 bits · 3 years".
    [[nodiscard]] QString detailText() const;
    // The width of the filled part for a score on a bar of the given width.
    [[nodiscard]] static double fillWidth(double availableWidth, std::int64_t score);
    // Whole bits, halves away from zero.
    [[nodiscard]] static long long roundedEntropy(double bits);
    // The score the bar shows now (behind `result().score` while easing).
    [[nodiscard]] double shownScore() const noexcept { return m_shownScore; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] QFont levelFont() const;
    [[nodiscard]] QFont detailFont() const;
    [[nodiscard]] double rowHeight() const;

    PasswordStrengthResult m_result;
    VornLanguage m_language;
    double m_shownScore;
    QVariantAnimation m_animation;
};
