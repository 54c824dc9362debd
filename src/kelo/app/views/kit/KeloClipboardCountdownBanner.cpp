/*
 * Turns the clipboard's banner state into a row of shield, sentence and clear button. Every state
 * change and every language change goes through refresh(), which rebuilds the texts and decides
 * whether the row is visible. A click just runs the caller's callback; the row goes away once the
 * state reports that no countdown is left.
 */
#include "kelo/app/views/kit/KeloClipboardCountdownBanner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/core/services/ClipboardBannerState.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

KeloClipboardCountdownBanner::KeloClipboardCountdownBanner(ClipboardBannerState& bannerState, VornLanguage language,
                                                           std::function<void()> onClear, const Look& look,
                                                           Texts texts, QWidget* parent)
    : QWidget(parent)
    , m_state(bannerState)
    , m_observerToken(0)
    , m_language(language)
    , m_onClear(std::move(onClear))
    , m_texts(std::move(texts))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(look.margins);
    row->setSpacing(look.spacing);

    auto* shield = new QLabel(this);
    shield->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("shield.lefthalf.filled"),
                                             QFontMetrics(look.lineFont).height(), KeloPalette::accent(),
                                             devicePixelRatioF()));
    row->addWidget(shield);
    m_line = KeloStudioStyle::plainLabel(QString(), look.lineFont, Qt::white, this);
    row->addWidget(m_line);
    if (look.buttonAtEnd) {
        row->addStretch(1);
    }

    m_clearButton = new QPushButton(this);
    m_clearButton->setFlat(look.flatButton);
    m_clearButton->setCursor(Qt::PointingHandCursor);
    m_clearButton->setFont(KeloStudioStyle::font(KeloStudioStyle::caption2, QFont::Bold));
    m_clearButton->setStyleSheet(look.buttonStyleSheet);
    QObject::connect(m_clearButton, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function would throw, so a banner made without a callback ignores
        // the click.
        if (m_onClear) {
            m_onClear();
        }
    });
    row->addWidget(m_clearButton);

    // Registered last, because refresh() uses the line and the button; the direct call then picks
    // up a countdown that is already running.
    m_observerToken = m_state.addObserver([this](ClipboardBannerState::Field) { refresh(); });
    refresh();
}

KeloClipboardCountdownBanner::~KeloClipboardCountdownBanner()
{
    // The observer captures this banner, so it must be gone before the banner is.
    m_state.removeObserver(m_observerToken);
}

void KeloClipboardCountdownBanner::setLanguage(VornLanguage language)
{
    m_language = language;
    refresh();
}

QString KeloClipboardCountdownBanner::lineText() const
{
    // Tests whether a value is present, not whether it is zero: with 0 seconds left the line is
    // still written.
    if (!m_state.remainingSeconds()) {
        return {};
    }
    // The label is an item's title: outside text, isolated within the sentence.
    const std::string label =
        m_state.label() ? VornWidgetText::itemText(*m_state.label()).toStdString() : std::string("Secret");
    // A state without a label reads "Secret" in the sentence.
    return m_texts.line(label, std::to_string(*m_state.remainingSeconds()), m_language);
}

void KeloClipboardCountdownBanner::refresh()
{
    m_showing = m_state.remainingSeconds().has_value();
    m_line->setText(lineText());
    const QString clear = m_texts.clear(m_language);
    m_clearButton->setText(clear);
    m_clearButton->setAccessibleName(clear);
    // Read back from the line, so this has to follow its setText().
    setAccessibleName(m_line->text());
    // Without a parent, showing the banner would open a window of its own. Such a banner is only
    // ever hidden here, and its owner has to show it.
    if (parentWidget() != nullptr || !m_showing) {
        setVisible(m_showing);
    }
    updateGeometry();
}
