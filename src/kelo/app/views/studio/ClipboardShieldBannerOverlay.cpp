/*
 * Shows the clipboard countdown as a floating capsule that mirrors a shared banner state. The
 * constructor builds the widgets without their texts and then registers an observer; from there on
 * every change of the state runs refresh(), which reads the state again and sets the texts, the
 * accessible names and the visibility. The button only calls the given callback, and the display
 * changes when the state does. The destructor ends the observation.
 */
#include "kelo/app/views/studio/ClipboardShieldBannerOverlay.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "kelo/app/views/studio/KeloPalette.h"
#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "kelo/core/services/ClipboardBannerState.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

ClipboardShieldBannerOverlay::ClipboardShieldBannerOverlay(ClipboardBannerState& bannerState, VornLanguage language,
                                                           std::function<void()> onClear, QWidget* parent)
    : QWidget(parent)
    , m_state(bannerState)
    , m_observerToken(0)
    , m_language(language)
    , m_onClear(std::move(onClear))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);

    const QFont lineFont = KeloStudioStyle::font(KeloStudioStyle::caption, QFont::DemiBold);
    auto* shield = new QLabel(this);
    // The icon takes the height of the text line, so the two stay matched if the font changes.
    const int iconSize = QFontMetrics(lineFont).height();
    shield->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("shield.lefthalf.filled"), iconSize,
                                             KeloPalette::accent(), devicePixelRatioF()));
    row->addWidget(shield);

    m_line = KeloStudioStyle::plainLabel(QString(), lineFont, Qt::white, this);
    row->addWidget(m_line);

    m_clearButton = new QPushButton(this);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setFont(KeloStudioStyle::font(KeloStudioStyle::caption2, QFont::Bold));
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton { color: black; background: %1; border: none; "
                                                "border-radius: 8px; padding: 3px 8px; }")
                                     .arg(KeloStudioStyle::css(KeloPalette::accent())));
    QObject::connect(m_clearButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a banner built without a callback simply
        // ignores the click.
        if (m_onClear) {
            m_onClear();
        }
    });
    row->addWidget(m_clearButton);

    // Maximum keeps the capsule from growing past its content in a wide parent.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(KeloStudioStyle::withOpacity(Qt::black, 0.4));
    shadow->setBlurRadius(20);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    // Registered last because refresh() uses the label and the button, which must exist by then.
    // The direct call after it shows a countdown that is already running, without waiting for the
    // next change.
    m_observerToken = m_state.addObserver([this](ClipboardBannerState::Field) { refresh(); });
    refresh();
}

ClipboardShieldBannerOverlay::~ClipboardShieldBannerOverlay()
{
    // The observer captures `this`; left registered, the next change of the state would call into
    // a destroyed widget.
    m_state.removeObserver(m_observerToken);
}

void ClipboardShieldBannerOverlay::setLanguage(VornLanguage language)
{
    m_language = language;
    refresh();
}

QString ClipboardShieldBannerOverlay::lineText() const
{
    // The line is empty without a countdown. With the label "API key" and 12 seconds it reads
    // "Clipboard Shield: API key auto-clears in 12s"; a missing label is replaced by "Secret".
    if (!m_state.remainingSeconds()) {
        return {};
    }
    const std::string seconds = std::to_string(*m_state.remainingSeconds());
    const std::string label = m_state.label().value_or("Secret");
    return KeloStudioStyle::text("Clipboard Shield: " + label + " auto-clears in " + seconds + "s",
                                 "Pano Kalkanı: " + label + " " + seconds + "sn içinde temizlenecek", m_language);
}

void ClipboardShieldBannerOverlay::refresh()
{
    m_showing = m_state.remainingSeconds().has_value();
    m_line->setText(lineText());
    const QString clear = KeloStudioStyle::text("Clear Now", "Şimdi Temizle", m_language);
    m_clearButton->setText(clear);
    m_clearButton->setAccessibleName(clear);
    setAccessibleName(m_line->text());
    // Showing a widget that has no parent would open it as a window of its own. Without one the
    // banner is therefore only ever hidden here, while isShowing() still reports the countdown.
    if (parentWidget() != nullptr || !m_showing) {
        setVisible(m_showing);
    }
    // The text changes length as the seconds run down, for instance from 10 to 9, and the
    // capsule's width follows it.
    updateGeometry();
}

void ClipboardShieldBannerOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(KeloStudioStyle::withOpacity(Qt::black, 0.86));
    painter.drawPath(VornGlassPainting::capsule(bounds));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.55), 1));
    // The one-point pen is centred on its path; moving the path in by half a point keeps the whole
    // outline inside the widget.
    painter.drawPath(VornGlassPainting::capsule(bounds.adjusted(0.5, 0.5, -0.5, -0.5)));
}
