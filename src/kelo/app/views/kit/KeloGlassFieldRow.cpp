/*
 * Builds a text field with an optional eye button on a painted glass ground. The line edit is
 * stripped of its frame and background, so what paintEvent() draws shows through as the field's
 * body. The eye button is not connected here: its owner handles the click and calls setRevealed(),
 * which switches the echo mode and the icon together. The border colour can be changed at any
 * time, for instance to mark a state of the input.
 */
#include "kelo/app/views/kit/KeloGlassFieldRow.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"

KeloGlassFieldRow::KeloGlassFieldRow(bool secret, bool withRevealButton, double cornerRadius, double horizontalPadding,
                                     double verticalPadding, QWidget* parent)
    : QWidget(parent)
    // Shown or not, what is typed here may be a secret (a recovery key is shown in the clear).
    , m_edit(new VornSecretLineEdit(this))
    , m_cornerRadius(cornerRadius)
    , m_border(VornGlassTokens::borderSubtle())
    , m_secret(secret)
{
    auto* row = new QHBoxLayout(this);
    // Layout margins are whole pixels, so a fraction is dropped: 7.5 becomes 7.
    row->setContentsMargins(static_cast<int>(horizontalPadding), static_cast<int>(verticalPadding),
                            static_cast<int>(horizontalPadding), static_cast<int>(verticalPadding));
    row->setSpacing(8);
    m_edit->setFrame(false);
    m_edit->setFont(KeloStudioStyle::font(13));
    // Turns off the native focus ring on macOS, which would be drawn around the bare edit inside
    // the rounded row.
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0px; color: %1; }")
                              .arg(KeloStudioStyle::css(Qt::white)));
    // Starts from the edit's own palette so that the placeholder is the one role changed.
    QPalette colours = m_edit->palette();
    colours.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    m_edit->setPalette(colours);
    if (secret) {
        m_edit->setEchoMode(QLineEdit::Password);
        // No input method may see or keep what is typed here.
        m_edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    // The stretch gives all spare width to the edit; the eye button keeps its natural size.
    row->addWidget(m_edit, 1);
    if (withRevealButton) {
        m_reveal = new QToolButton(this);
        m_reveal->setAutoRaise(true);
        m_reveal->setCursor(Qt::PointingHandCursor);
        m_reveal->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
        m_reveal->setFocusPolicy(Qt::TabFocus);
        row->addWidget(m_reveal);
    }
    // Gives the eye button its first icon, so it must come after the button is made.
    setRevealed(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KeloGlassFieldRow::setRevealed(bool revealed)
{
    // A field made as not secret stays readable whatever is passed; only its eye icon, if it has
    // one, changes.
    if (m_secret) {
        m_edit->setEchoMode(revealed ? QLineEdit::Normal : QLineEdit::Password);
    }
    if (m_reveal != nullptr) {
        const int side = QFontMetrics(m_edit->font()).height();
        // The icon stands for what the next click does: a struck-out eye while the text is
        // readable, an open eye while it is masked.
        m_reveal->setIcon(VornSymbolIcon::icon(revealed ? QStringLiteral("eye.slash") : QStringLiteral("eye"),
                                               VornGlassTokens::textSecondary()));
        m_reveal->setIconSize(QSize(side, side));
    }
}

void KeloGlassFieldRow::setBorderColour(const QColor& colour)
{
    m_border = colour;
    // The colour does not affect the size, so a repaint is enough.
    update();
}

void KeloGlassFieldRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    VornGlassPainting::fillWithHairline(painter, QRectF(rect()), m_cornerRadius, VornGlassTokens::surface2(),
                                        m_border);
}
