/*
 * Draws the header capsule from a cached account snapshot and owns the popup that holds the
 * wallet. Account and language changes both end in `refresh`, which renews the snapshot, the text
 * and the tooltip; `sizeHint` and `paintEvent` then work from that state and must lay it out
 * alike. A click goes through `togglePopover`, and a popup that closes is noticed in `eventFilter`
 * by its Hide event, which clears the presented flag.
 */
#include "vornkit/desktop/credits/VornCreditsHeaderPill.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "vornkit/credits/ui/VornCreditsWalletText.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/credits/VornCreditsHealthColors.h"
#include "vornkit/desktop/credits/VornCreditsWalletPopover.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornQueuedCall.h"

namespace {

constexpr double pillFontPixels = 11.5;
constexpr double pillSymbolSize = 10;

// QFont takes whole pixel sizes, so 11.5 is rounded half away from zero to 12.
QFont pillFont(QFont font)
{
    font.setPixelSize(static_cast<int>(std::lround(pillFontPixels)));
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

VornCreditsHeaderPill::VornCreditsHeaderPill(VornCreditsCardSource& source, QColor accentColor,
                                             std::optional<VornLanguage> language, VornURLOpener* opener,
                                             QWidget* parent)
    : QAbstractButton(parent), m_source(source), m_accent(std::move(accentColor)), m_languageOverride(language),
      m_opener(opener),
      m_uiState(VornAISettingsStyle::uiThreadDispatcher())
{
    setObjectName(QStringLiteral("creditsPill"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(pillFont(font()));
    // Never squeezed sideways; its height follows the header it sits in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    m_uiState.setOnLanguageRevisionChanged([this] { refresh(); });
    // The redraw is posted, so it can come due after the pill is gone; the QPointer turns null
    // then and the call does nothing.
    m_observer = m_source.addObserver([self = QPointer<VornCreditsHeaderPill>(this)] {
        vornPostToApplication([self] { if (self) self->refresh(); });
    });
    connect(this, &QAbstractButton::clicked, this, &VornCreditsHeaderPill::togglePopover);
    refresh();
}

VornCreditsHeaderPill::~VornCreditsHeaderPill()
{
    m_source.removeObserver(m_observer);
    // The filter comes off first, because deleting a visible popup hides it and that Hide event
    // would otherwise run `eventFilter` in the middle of the deletion.
    if (m_popup) {
        m_popup->removeEventFilter(this);
        delete m_popup.data();
    }
}

VornLanguage VornCreditsHeaderPill::language() const
{
    (void)m_uiState.languageRevision();
    // Without an override the interface language is looked up on each call and never stored, so a
    // redraw is enough to follow a change.
    return m_languageOverride.value_or(VornLanguages::current());
}

QString VornCreditsHeaderPill::labelText() const
{
    return VornAISettingsStyle::qs(VornCreditsWalletText::pillLabel(m_snapshot, language()));
}

bool VornCreditsHeaderPill::showsWarningSymbol() const
{
    return VornCreditsWalletText::showsWarningSymbol(m_snapshot);
}

void VornCreditsHeaderPill::refresh()
{
    // The snapshot comes first: the label, the tooltip, the colours and the warning symbol are all
    // worked out from it.
    m_snapshot = m_source.snapshot();
    setText(labelText());
    setAccessibleName(text());
    VornWidgetText::setPlainToolTip(*this, VornAISettingsStyle::qs(VornCreditsWalletText::tooltipText(m_snapshot, language())));
    // Needed besides `setText`, which does nothing when the text is unchanged: the warning symbol
    // or the health colour can change under the same label.
    updateGeometry();
    update();
}

// Adds up what `paintEvent` draws, so the two must change together. The fixed parts are 2 * 9 + 7
// + 5 = 30 pixels, or 45 with the symbol and its gap; a text 40.2 wide gives 70.2, rounded up to
// 71 so that nothing is cut off.
QSize VornCreditsHeaderPill::sizeHint() const
{
    const QFontMetricsF metrics(font());
    double width = 2 * horizontalPadding + dotSize + spacing + metrics.horizontalAdvance(text());
    if (showsWarningSymbol())
        width += spacing + pillSymbolSize;
    const double height = 2 * verticalPadding + std::max(metrics.height(), dotSize);
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void VornCreditsHeaderPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = QRectF(rect());
    VornGlassPainting::fillWithHairline(painter, bounds, bounds.height() / 2, VornGlassTokens::surface2(),
                                        VornCreditsHealthColors::pillBorder(m_snapshot.health));
    if (hasFocus()) {
        painter.setPen(QPen(VornGlassTokens::textMuted(), 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(2.5, 2.5, -2.5, -2.5)));
    }
    // `x` walks from left to right: the dot starts at 9, the text at 9 + 7 + 5 = 21, and the
    // symbol 5 pixels after the text.
    double x = horizontalPadding;
    const double middle = bounds.center().y();
    painter.setPen(Qt::NoPen);
    painter.setBrush(VornCreditsHealthColors::dot(m_snapshot.health));
    painter.drawEllipse(QRectF(x, middle - dotSize / 2, dotSize, dotSize));
    x += dotSize + spacing;

    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    painter.setFont(font());
    painter.setPen(VornGlassTokens::textPrimary());
    // The spare pixel is room for the last glyph only; `x` moves on by the bare text width, as
    // `sizeHint` counts it.
    painter.drawText(QRectF(x, 0, textWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    x += textWidth + spacing;
    if (showsWarningSymbol()) {
        VornSymbolIcon::paint(painter, QRectF(x, middle - pillSymbolSize / 2, pillSymbolSize, pillSymbolSize),
                              QStringLiteral("exclamationmark.triangle.fill"),
                              VornCreditsHealthColors::warningSymbol(m_snapshot.health));
    }
}

void VornCreditsHeaderPill::showEvent(QShowEvent* event)
{
    QAbstractButton::showEvent(event);
    m_source.refreshIfStale(300);
}

void VornCreditsHeaderPill::togglePopover()
{
    if (m_uiState.isPopoverPresented) {
        closePopover();
    } else {
        openPopover();
    }
}

void VornCreditsHeaderPill::openPopover()
{
    m_uiState.isPopoverPresented = true;
    auto* popup = new QWidget(this, Qt::Popup | Qt::FramelessWindowHint);
    popup->setObjectName(QStringLiteral("creditsWalletPopup"));
    popup->setAttribute(Qt::WA_DeleteOnClose);
    // A click on the pill that closes the popup must not open it again.
    popup->setAttribute(Qt::WA_NoMouseReplay);
    auto* layout = new QVBoxLayout(popup);
    layout->setContentsMargins(0, 0, 0, 0);
    // Ties the popup's size to the wallet's, so it grows and shrinks when a redraw changes the
    // wallet's height while it is open.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The wallet resolves the language the pill does, so it too follows a change while it is open.
    m_wallet = new VornCreditsWalletPopover(m_source, m_accent, m_languageOverride, m_opener, popup);
    layout->addWidget(m_wallet);
    popup->installEventFilter(this);
    m_popup = popup;
    // The placement below reads the popup's width and height, so the size must be settled before
    // the first show.
    popup->adjustSize();

    // Below the pill, centred on it, kept on the pill's screen.
    QPoint topLeft = mapToGlobal(QPoint(width() / 2 - popup->width() / 2, height() + 4));
    if (const QScreen* screen = this->screen()) {
        const QRect room = screen->availableGeometry();
        // On a screen spanning 0 to 1919 a 352 wide popup starts at 1567 at most. The inner `max`
        // keeps the upper bound from falling below the lower one, which `std::clamp` forbids; a
        // popup larger than the screen is pinned to the left and top edges.
        topLeft.setX(std::clamp(topLeft.x(), room.left(), std::max(room.left(), room.right() - popup->width())));
        topLeft.setY(std::clamp(topLeft.y(), room.top(), std::max(room.top(), room.bottom() - popup->height())));
    }
    popup->move(topLeft);
    popup->show();
    update();
}

void VornCreditsHeaderPill::closePopover()
{
    if (m_popup)
        m_popup->close();
    // Closing a visible popup has already cleared this through `eventFilter`; setting it here also
    // covers a popup that no longer exists.
    m_uiState.isPopoverPresented = false;
    update();
}

bool VornCreditsHeaderPill::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_popup && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        m_popup->close();
        return true;
    }
    if (watched == m_popup && event->type() == QEvent::Hide) {
        // Closed by a click outside, Escape or the pill itself.
        m_uiState.isPopoverPresented = false;
        m_popup->removeEventFilter(this);
        // Deferred, because the popup is still in the middle of handling this very event.
        m_popup->deleteLater();
        update();
    }
    return QAbstractButton::eventFilter(watched, event);
}
