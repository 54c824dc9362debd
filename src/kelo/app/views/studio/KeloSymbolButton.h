#pragma once

#include <QColor>
#include <QString>
#include <QTimer>

#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

class QPainter;

// The glass and primary buttons with a symbol before their title. While busy, a spinning arc takes the
// symbol's place (a running unlock, create or recovery).
namespace KeloSymbolLabel {
// Draws symbol and text centred in `rect` in one colour, the text elided when short of room.
void paint(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& text, const QFont& font,
           const QColor& colour, bool busy, int spinnerStep);
[[nodiscard]] double width(const QString& symbol, const QString& text, const QFont& font);
} // namespace KeloSymbolLabel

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

class KeloSymbolGlassButton : public VornGlassButton {
public:
    KeloSymbolGlassButton(const QString& symbol, const QString& text, bool active, QWidget* parent = nullptr);

protected:
    [[nodiscard]] double labelWidth() const override;
    void paintLabel(QPainter& painter, const QRectF& rect, const QColor& ink) const override;

private:
    QString m_symbol;
};
