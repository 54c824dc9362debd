#pragma once

#include <QString>
#include <QWidget>

#include "vornkit/version/VornAppVersion.h"

// A small capsule showing the running version: "v1.2.0", or "v1.2.0 (120)" with the build. Monospaced semibold
// 10-point text in the secondary text colour, 7 points of padding left and right and 2.5 above and below, on a
// faint glass fill with a hairline outline.
class VornVersionBadge : public QWidget {
public:
    static constexpr double fontPointSize = 10;
    static constexpr double horizontalPadding = 7;
    static constexpr double verticalPadding = 2.5;

    VornVersionBadge(VornAppVersion version, bool showBuild, QWidget* parent = nullptr);

    [[nodiscard]] const VornAppVersion& version() const noexcept { return m_version; }
    [[nodiscard]] bool showsBuild() const noexcept { return m_showBuild; }
    [[nodiscard]] QString text() const;
    void setVersion(VornAppVersion version, bool showBuild);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    VornAppVersion m_version;
    bool m_showBuild;
};
