/*
 * Declares a fixed-size badge that derives its text, colour and size from one stored environment,
 * which can be replaced at any time.
 */
#pragma once

#include <QColor>
#include <QWidget>

#include "kelo/core/models/SecretEnvironment.h"

// An environment's short tag ("PERSONAL", "DEV", "STAGING", "PROD") in its colour on a tinted capsule.
class EnvironmentBadgePill : public QWidget {
public:
    static constexpr double fontPointSize = 9.5;
    // Padding is counted on both sides, so the pill is 12 px wider and 4 px taller than its text
    // before rounding up.
    static constexpr double horizontalPadding = 6;
    static constexpr double verticalPadding = 2;

    explicit EnvironmentBadgePill(SecretEnvironment environment, QWidget* parent = nullptr);

    [[nodiscard]] SecretEnvironment environment() const noexcept { return m_environment; }
    void setEnvironment(SecretEnvironment environment);
    [[nodiscard]] QString labelText() const;
    [[nodiscard]] QColor colour() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SecretEnvironment m_environment;
};
