/*
 * Paints one symbol in a fixed square; the name is first looked at when painting, inside
 * drawSymbol, so an unknown name still shows the fallback ring.
 */
#include "vornkit/desktop/status/VornStatusSymbol.h"

#include <QPainter>

#include "vornkit/desktop/status/VornStatusParts.h"

VornStatusSymbol::VornStatusSymbol(std::string name, QColor color, int size, QWidget* parent)
    : QWidget(parent), m_name(std::move(name)), m_color(std::move(color)), m_size(size)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void VornStatusSymbol::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    VornStatusParts::drawSymbol(painter, m_name, QRectF(rect()), m_color);
}
