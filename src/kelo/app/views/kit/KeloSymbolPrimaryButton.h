#pragma once

#include <QColor>
#include <QString>
#include <QTimer>

#include "vornkit/desktop/design/VornPrimaryButton.h"

class QPainter;

// The primary button with a symbol before its title; while busy, a spinning arc takes the symbol's place.
class KeloSymbolPrimaryButton : public VornPrimaryButton {
public:
    KeloSymbolPrimaryButton(const QString& symbol, const QString& text, QWidget* parent = nullptr);

    void setSymbol(const QString& symbol);
    [[nodiscard]] bool isBusy() const noexcept { return m_busy; }
    void setBusy(bool busy);

protected:
    [[nodiscard]] double labelWidth() const override;
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const override;

private:
    QString m_symbol;
    bool m_busy = false;
    int m_step = 0;
    QTimer m_spinner;
};
