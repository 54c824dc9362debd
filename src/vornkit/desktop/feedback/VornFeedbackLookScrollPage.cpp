#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"

#include <QEvent>
#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace VornFeedbackLook {

ScrollPage::ScrollPage(QWidget* parent) : QWidget(parent)
{
}

ScrollPage* ScrollPage::fill(QWidget* host)
{
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(host);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    outer->addWidget(scroll);
    auto* page = new ScrollPage(scroll);
    scroll->setWidget(page);
    // The scroll area fills the page it is given; the ground must show through.
    page->setAutoFillBackground(false);
    return page;
}

bool ScrollPage::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Rows added or removed change the height the page needs without resizing it.
    if (event->type() == QEvent::LayoutRequest) {
        keepNeededHeight();
    }
    return handled;
}

void ScrollPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    keepNeededHeight();
}

void ScrollPage::keepNeededHeight()
{
    if (layout() != nullptr && layout()->hasHeightForWidth()) {
        const int needed = layout()->totalHeightForWidth(width());
        if (needed != minimumHeight()) {
            setMinimumHeight(needed);
        }
    }
}

} // namespace VornFeedbackLook
