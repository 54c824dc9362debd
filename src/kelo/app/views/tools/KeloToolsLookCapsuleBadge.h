#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "kelo/app/views/tools/KeloToolsLookFilledBox.h"

class QLabel;

namespace KeloToolsLook {

// A capsule badge: its text in `colour` on the same colour at `fillOpacity`.
class CapsuleBadge : public FilledBox {
public:
    CapsuleBadge(const QString& text, const QFont& font, const QColor& colour, int horizontalPadding,
                 int verticalPadding, double fillOpacity = 0.16, QWidget* parent = nullptr);
    void setBadge(const QString& text, const QColor& colour);
    [[nodiscard]] QString text() const;
    [[nodiscard]] QColor colour() const noexcept { return m_colour; }

private:
    QLabel* m_label;
    QColor m_colour;
    double m_fillOpacity;
};

} // namespace KeloToolsLook
