/*
 * Shows a secure note in full under a heading that shares its line with a copy button. There is no
 * reveal flag: the text is visible as soon as the card exists. Display and copy part ways early,
 * since the label gets a prepared form of the note while the button's closure holds the note's own
 * text. Everything is set up once in the constructor, so a changed note or language needs a new
 * card.
 */
#include "kelo/app/views/browse/VaultSecureNoteDetailCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolLabel.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

using VaultBrowseLook::qt;

} // namespace

VaultSecureNoteDetailCard::VaultSecureNoteDetailCard(const VaultItem& item, KeloStudioContext& context,
                                                     KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    setAccessibleName(qt(VaultItemKinds::singularTitle(VaultItemKind::secureNote, settingsAndLinks.language())));
    QVBoxLayout* column = VaultBrowseLook::cardColumn(*this, 10);
    auto* header = new QHBoxLayout();
    // The stretch of 1 gives the heading all the spare width and pushes the copy button, which has
    // 0, to the right edge.
    header->addWidget(new VaultBrowseLook::SymbolLabel("doc.text.fill", qt(settingsAndLinks.t("Encrypted Note", "Şifreli Not")),
                                                       VaultBrowseLook::headline, QFont::DemiBold,
                                                       VaultBrowseLook::accent(), this),
                      1);
    auto* copy = new VaultBrowseLook::GlassButton("doc.on.doc", qt(settingsAndLinks.t("Copy Concealed", "Gizli Kopyala")), false,
                                                  this);
    // The closure has its own copy of the title and the held notes, so a click does not reach back
    // to item. With context as receiver, the connection ends if the view model is destroyed first.
    QObject::connect(copy, &QPushButton::clicked, &context,
                     [&context, notes = VaultBrowseText::heldForCopy(item.notes), title = item.title] {
                         // The item's title names what was copied, where other cards pass a fixed
                         // name such as "CVV".
                         context.copySecret(notes->view(), title);
                     });
    header->addWidget(copy, 0, Qt::AlignVCenter);
    column->addLayout(header);
    // orDash affects only what is displayed. The copy above takes item.notes directly, so a
    // placeholder shown for an empty note is not what gets copied.
    auto* note = new VaultBrowseLook::WrappedText(VornWidgetText::itemLines(VaultBrowseText::orDash(item.notes)),
                                                  VaultBrowseLook::font(13, QFont::Normal, true),
                                                  VornGlassTokens::textPrimary(), true, this);
    note->setAccessibleName(qt(settingsAndLinks.t("Note", "Not")));
    column->addWidget(note);
}
