/*
 * Builds two kinds of row for an item's value, each a caption over a text with buttons beside it.
 * The plain row is filled once and passes a copy click to its callback. The secret block can take
 * another secret later: its constructor and setSecret() both end in takeSecret(), which renews the
 * button states, the copy handler and the strength bar. Whether the secret is readable is kept in
 * the shared VaultItemDetailUIState, which the block reads when it writes its line.
 */
#include "kelo/app/views/browse/VaultFieldRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

QVBoxLayout* captionedColumn(QHBoxLayout* row, const std::string& caption, int spacing)
{
    auto* column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    column->addWidget(VaultBrowseLook::label(VornWidgetText::itemText(caption), VaultBrowseLook::caption2, QFont::DemiBold,
                                             VornGlassTokens::textMuted()));
    // The stretch of 1 gives the column the spare width, so buttons added to the row later sit at
    // its end.
    row->addLayout(column, 1);
    return column;
}

} // namespace

VaultFieldRow::VaultFieldRow(const std::string& label, const std::string& value, bool concealed, VornLanguage language,
                             std::function<void()> onCopy, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout* column = captionedColumn(row, label, 3);
    m_value = new VaultBrowseLook::WrappedText(VornWidgetText::itemLines(VaultBrowseText::fieldRowValue(value, concealed)),
                                               VaultBrowseLook::font(13.5, QFont::Normal, true), Qt::white, true, this);
    // WrappedText names itself after its shown text, which here may be a mask; the caption tells a
    // screen reader which value this is.
    m_value->setAccessibleName(VornWidgetText::itemText(label));
    column->addWidget(m_value);
    // An empty value shows only its dash and gets no button, so m_copy is assigned only in this
    // branch.
    if (!value.empty()) {
        auto* copy = new VaultBrowseLook::GlassButton("doc.on.doc", QString(), false, this);
        copy->setAccessibleName(VornWidgetText::itemText(VaultBrowseText::copyButtonName(label, language)));
        QObject::connect(copy, &QPushButton::clicked, this, [onCopy = std::move(onCopy)] {
            // Calling an empty std::function would throw, so a row without a callback ignores the
            // click.
            if (onCopy) {
                onCopy();
            }
        });
        row->addWidget(copy, 0, Qt::AlignVCenter);
        m_copy = copy;
    }
}

QString VaultFieldRow::shownValue() const { return m_value->text(); }

VaultSecretPasswordBlock::VaultSecretPasswordBlock(const std::string& label, const std::string& secret,
                                                   const std::string& copyLabel, KeloStudioContext& context,
                                                   KeloStudioSettingsAndLinks& settingsAndLinks,
                                                   VaultItemDetailUIState& uiState, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
    , m_uiState(uiState)
    , m_copyLabel(copyLabel)
{
    m_block = new QVBoxLayout(this);
    m_block->setContentsMargins(0, 0, 0, 0);
    m_block->setSpacing(8);
    auto* row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    m_block->addLayout(row);
    QVBoxLayout* column = captionedColumn(row, label, 3);
    m_line = new VaultBrowseLook::WrappedText(
        VornWidgetText::itemText(VaultBrowseText::secretLine(secret, uiState.revealSecret())),
        VaultBrowseLook::font(14, QFont::Medium, true), Qt::white, true, this);
    m_line->setAccessibleName(VornWidgetText::itemText(label));
    // The mask says nothing past its first dots: it stays on one line and is cut at the edge, where a wrapped
    // second line of dots would only push the card down.
    if (!uiState.revealSecret()) {
        // The wrap mode is chosen only here; setSecret() changes the line's text but not its
        // wrapping.
        m_line->setWordWrapMode(QTextOption::NoWrap);
    }
    column->addWidget(m_line);

    const bool revealed = uiState.revealSecret();
    m_reveal = new VaultBrowseLook::GlassButton(revealed ? "eye.slash" : "eye", QString(), false, this);
    m_reveal->setAccessibleName(VaultBrowseLook::qt(
        settingsAndLinks.t(revealed ? "Hide" : "Reveal", revealed ? "Gizle" : "Göster")));
    // The click flips the shared state and does not touch this block's line or icon. With uiState
    // as the context object, Qt drops the connection when the state goes away.
    QObject::connect(m_reveal, &QPushButton::clicked, &uiState,
                     [&uiState] { uiState.setRevealSecret(!uiState.revealSecret()); });
    row->addWidget(m_reveal, 0, Qt::AlignVCenter);

    m_copy = new VaultBrowseLook::GlassButton("doc.on.doc", VaultBrowseLook::qt(settingsAndLinks.t("Copy", "Kopyala")),
                                              true, this);
    row->addWidget(m_copy, 0, Qt::AlignVCenter);
    setObjectName(QString::fromUtf8(objectNameInCard));
    // Has to come last, since it uses both buttons and the block's layout.
    takeSecret(secret);
}

void VaultSecretPasswordBlock::setSecret(const std::string& secret)
{
    m_line->setText(VornWidgetText::itemText(VaultBrowseText::secretLine(secret, m_uiState.revealSecret())));
    takeSecret(secret);
}

void VaultSecretPasswordBlock::takeSecret(const std::string& secret)
{
    m_reveal->setEnabled(!secret.empty());
    m_copy->setEnabled(!secret.empty());
    // Without this each new secret would add a handler, and one click would copy the earlier ones
    // as well. Dropping the old handler also lets go of the buffer it held. On the first call
    // there is nothing to disconnect, which does no harm.
    QObject::disconnect(m_copied);
    // The handler captures the context, the held secret and the label, not this block, and its
    // connection ends with the context.
    m_copied = QObject::connect(m_copy, &QPushButton::clicked, &m_context,
                                [&context = m_context, held = VaultBrowseText::heldForCopy(secret),
                                 copyLabel = m_copyLabel] {
                                    context.copySecret(held->view(), copyLabel);
                                });
    // Always measured on the real secret, also while the line is masked; none for an empty one, which takes no
    // room. A bar that shows stays for the next secret (a new one costs a layout of the block of its own), and
    // shows its score at once, as a new card would.
    if (secret.empty()) {
        // Deleting the widget also takes it out of the layout. The pointer must be cleared, as the
        // next secret decides by it whether to reuse a bar or build one.
        delete m_strength;
        m_strength = nullptr;
    } else if (m_strength != nullptr) {
        m_strength->setPasswordAtOnce(QString::fromStdString(secret));
    } else {
        m_strength = new IsolatedPasswordStrengthPreview(QString::fromStdString(secret), m_settingsAndLinks.language(),
                                                         this);
        m_block->addWidget(m_strength);
    }
}

QString VaultSecretPasswordBlock::shownSecret() const { return m_line->text(); }
