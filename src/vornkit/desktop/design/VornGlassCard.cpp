/*
 * Draws a rounded glass surface behind a vertical layout that insets the card's content. The
 * layout is created with the card as its parent, so the card owns it.
 */
#include "vornkit/desktop/design/VornGlassCard.h"

#include <cmath>

#include <QPainter>

#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"

VornGlassCard::VornGlassCard(double padding, double cornerRadius, QWidget* parent)
    : QFrame(parent)
    , m_padding(padding)
    , m_cornerRadius(cornerRadius)
    , m_layout(new QVBoxLayout(this))
{
    // Layout margins are whole numbers, so a padding of 12.5 insets by 13 while padding() still
    // reports 12.5.
    const int inset = static_cast<int>(std::lround(padding));
    m_layout->setContentsMargins(inset, inset, inset, inset);
    setFrameShape(QFrame::NoFrame);
}

void VornGlassCard::setContent(QWidget* content)
{
    m_layout->addWidget(content);
}

void VornGlassCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    VornGlassPainting::fillWithHairline(painter, QRectF(rect()), m_cornerRadius, VornGlassTokens::surface1(),
                                        VornGlassTokens::borderSubtle());
}
