/*
 * Lays out one search result: the kind tile, a title with its environment pill above a subtitle,
 * then whatever addTrailing() appends. The text column takes the spare width, and each resize
 * shortens both labels again to fit. The row doesn't select itself: a left press calls onSelect,
 * and its owner answers with setHighlighted(), which restyles row and tile together.
 */
#include "kelo/app/app/QuickSearchResultRow.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "kelo/app/app/KeloShellDesign.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/app/QuickSearchKindTile.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

constexpr double rowCornerRadius = 9;

// One line each: long titles end in an ellipsis instead of pushing the buttons away.
void elide(QLabel* label)
{
    // The first call stores the uncut text as a property, because setText() below replaces it with
    // the shortened one. Without it a title could never grow back when the row widens. A text set
    // on the label later would be overwritten by the stored one.
    const QString full = label->property("fullText").toString().isEmpty() ? label->text()
                                                                           : label->property("fullText").toString();
    label->setProperty("fullText", full);
    label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, std::max(label->width(), 10)));
}

} // namespace

QuickSearchResultRow::QuickSearchResultRow(const VaultItem& item, VornLanguage language, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(10);
    m_tile = new QuickSearchKindTile(QString::fromUtf8(VaultItemKinds::symbolName(item.kind).data(),
                                                       static_cast<qsizetype>(VaultItemKinds::symbolName(item.kind).size())),
                                     this);
    row->addWidget(m_tile);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout();
    titleRow->setSpacing(6);
    auto* title = KeloStudioStyle::plainLabel(VornWidgetText::itemText(item.title), KeloShellDesign::font(13, QFont::DemiBold),
                                         Qt::white, this);
    // An explicit minimum replaces the one the label derives from its text. This lets the layout
    // squeeze a long title down to 40.
    title->setMinimumWidth(40);
    titleRow->addWidget(title, 0);
    titleRow->addWidget(KeloShellDesign::environmentPill(item.environment, this), 0);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* subtitle = KeloStudioStyle::plainLabel(VornWidgetText::itemPreview(item.primarySubtitle(language)),
                                            KeloShellDesign::font(11, QFont::Normal), VornGlassTokens::textSecondary(), this);
    subtitle->setMinimumWidth(40);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    m_title = title;
    m_subtitle = subtitle;
}

void QuickSearchResultRow::addTrailing(QWidget* widget)
{
    // The cast relies on the constructor having installed a QHBoxLayout as the row's layout.
    static_cast<QHBoxLayout*>(layout())->addWidget(widget);
}

void QuickSearchResultRow::setHighlighted(bool on)
{
    m_highlighted = on;
    m_tile->setHighlighted(on);
    update();
}

void QuickSearchResultRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elide(m_title);
    elide(m_subtitle);
}

void QuickSearchResultRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && onSelect)
        onSelect();
    QWidget::mousePressEvent(event);
}

void QuickSearchResultRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.6 is half of the highlighted border's 1.2, so switching between the two
    // border widths never clips the line or moves the box.
    const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
    QPainterPath shape;
    shape.addRoundedRect(box, rowCornerRadius, rowCornerRadius);
    painter.fillPath(shape, m_highlighted ? VornGlassTokens::surface3() : VornGlassTokens::surface1());
    QColor stroke = m_highlighted ? KeloShellDesign::accent() : VornGlassTokens::borderSubtle();
    if (m_highlighted)
        stroke.setAlphaF(0.65);
    painter.setPen(QPen(stroke, m_highlighted ? 1.2 : 1));
    painter.drawPath(shape);
}
