/*
 * Turns a shared clipboard countdown into one line of text and a button that calls back to the
 * owner. The constructor builds the row, subscribes to the state and refreshes once. After that,
 * each state notification and each language change runs the same refresh, which rewrites both
 * texts and the visibility. No timer runs here: the seconds are read from the state, and a click
 * only runs the callback.
 */
#include "kelo/app/views/studio/MenuBarClipboardBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "kelo/app/views/studio/KeloPalette.h"
#include "kelo/app/views/studio/KeloStudioStyle.h"
#include "kelo/core/services/ClipboardBannerState.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

MenuBarClipboardBanner::MenuBarClipboardBanner(ClipboardBannerState& bannerState, VornLanguage language,
                                               std::function<void()> onClear, QWidget* parent)
    : QWidget(parent)
    , m_state(bannerState)
    , m_observerToken(0)
    , m_language(language)
    , m_onClear(std::move(onClear))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);

    const QFont lineFont = KeloStudioStyle::font(KeloStudioStyle::caption2, QFont::DemiBold);
    auto* shield = new QLabel(this);
    shield->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("shield.lefthalf.filled"),
                                             QFontMetrics(lineFont).height(), KeloPalette::accent(),
                                             devicePixelRatioF()));
    row->addWidget(shield);
    m_line = KeloStudioStyle::plainLabel(QString(), lineFont, Qt::white, this);
    row->addWidget(m_line);
    row->addStretch(1);

    m_clearButton = new QPushButton(this);
    m_clearButton->setFlat(true);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setFont(KeloStudioStyle::font(KeloStudioStyle::caption2, QFont::Bold));
    m_clearButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                                "padding: 0px; }")
                                     .arg(KeloStudioStyle::css(KeloPalette::accent())));
    // Calling an empty std::function throws, so a banner built without a callback ignores the
    // click.
    QObject::connect(m_clearButton, &QPushButton::clicked, this, [this] {
        if (m_onClear) {
            m_onClear();
        }
    });
    row->addWidget(m_clearButton);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Subscribing comes after the label and button exist, because refresh writes to both. The
    // changed field is ignored; everything is read again.
    m_observerToken = m_state.addObserver([this](ClipboardBannerState::Field) { refresh(); });
    refresh();
}

MenuBarClipboardBanner::~MenuBarClipboardBanner()
{
    // The observer captures this, so it has to be gone before the widget is.
    m_state.removeObserver(m_observerToken);
}

void MenuBarClipboardBanner::setLanguage(VornLanguage language)
{
    m_language = language;
    refresh();
}

QString MenuBarClipboardBanner::lineText() const
{
    // No value means no countdown, which differs from zero: a value of 0 still gives a line ending
    // in "0s".
    if (!m_state.remainingSeconds()) {
        return {};
    }
    const std::string seconds = std::to_string(*m_state.remainingSeconds());
    return KeloStudioStyle::text("Clipboard clears in " + seconds + "s", "Pano " + seconds + "sn içinde silinir",
                                 m_language);
}

void MenuBarClipboardBanner::refresh()
{
    m_showing = m_state.remainingSeconds().has_value();
    m_line->setText(lineText());
    const QString clear = KeloStudioStyle::text("Clear", "Sil", m_language);
    m_clearButton->setText(clear);
    m_clearButton->setAccessibleName(clear);
    setAccessibleName(m_line->text());
    // A widget without a parent is a window of its own, so showing it here would pop it up alone.
    // Hiding is fine either way.
    if (parentWidget() != nullptr || !m_showing) {
        setVisible(m_showing);
    }
    // The line's width changes with its digits, as from 10 to 9, so the layout is told to ask for
    // the size again.
    updateGeometry();
}

void MenuBarClipboardBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(KeloStudioStyle::withOpacity(KeloPalette::accent(), 0.14));
    painter.drawPath(VornGlassPainting::roundedRect(QRectF(rect()), 8));
}
