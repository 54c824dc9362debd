/*
 * Builds the cards for database, SSH key and .env items, and compares a .env bundle with a file on
 * disk. The cards are filled once in their constructors; clicks either call a view-model part or
 * change the shared VaultItemDetailUIState, whose reveal flags and diff results are read while a
 * card is built. The comparison opens its file dialog first, reads and diffs on a pool thread,
 * then posts the answer back to the main thread. It is stored in the state only if the same item
 * is still selected, and the next card built shows the summary.
 */
#include "kelo/app/views/browse/VaultItemDetailDevCards.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

#include "kelo/app/services/KeloUserFiles.h"
#include "kelo/app/viewmodels/KeloErrorText.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/views/browse/VaultBrowseLook.h"
#include "kelo/app/views/browse/VaultBrowseLookAdaptiveRow.h"
#include "kelo/app/views/browse/VaultBrowseLookGlassButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPlainButton.h"
#include "kelo/app/views/browse/VaultBrowseLookPrimaryButton.h"
#include "kelo/app/views/browse/VaultBrowseLookSymbolLabel.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultBrowseText.h"
#include "kelo/app/views/browse/VaultFieldRow.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "vornkit/desktop/design/VornGlassPainting.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/files/VornFileReadError.h"
#include "vornkit/utilities/VornUtf8.h"

namespace {

using VaultBrowseLook::qt;

// A rounded plate behind a block of text or a tile.
class VaultPlate final : public QWidget {
public:
    VaultPlate(const QColor& fill, QWidget* parent) : QWidget(parent), m_fill(fill) {}

protected:
    // Paints only the plate; texts and buttons are child widgets and come on top. The radius of 8
    // is shared by tiles, text blocks and the rows of a bundle.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(VornGlassPainting::roundedRect(QRectF(rect()), 8), m_fill);
    }

private:
    // Painted as given: a translucent fill, such as the 0.28 black behind a revealed private key,
    // lets the card show through.
    QColor m_fill;
};

// Puts a caption over a selectable value on its own plate, owned by parent. The caption is also
// the accessible name of the value, so a screen reader can tell the host from the database name.
QWidget* devInfoTile(const QString& title, const std::string& value, QWidget* parent)
{
    auto* tile = new VaultPlate(VornGlassTokens::surface1(), parent);
    auto* stack = new QVBoxLayout(tile);
    stack->setContentsMargins(12, 8, 12, 8);
    stack->setSpacing(2);
    stack->addWidget(VaultBrowseLook::label(title, VaultBrowseLook::caption2, QFont::DemiBold, VornGlassTokens::textMuted(),
                                            false, tile));
    auto* shown = new VaultBrowseLook::WrappedText(VornWidgetText::itemText(value), VaultBrowseLook::font(VaultBrowseLook::callout, QFont::DemiBold, true),
                                                   Qt::white, true, tile);
    shown->setAccessibleName(title);
    stack->addWidget(shown);
    // Lets the tile fill the share of the width its row gives it, instead of stopping at the width
    // of its text.
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return tile;
}

// Puts wrapped text on a plate with a margin of 10. The caller decides through selectable whether
// the text can be marked: the text of a key can, the placeholder for a masked key can't.
QWidget* devTextBlock(const QString& text, const QFont& font, const QColor& colour, const QColor& fill, bool selectable,
                      QWidget* parent)
{
    auto* plate = new VaultPlate(fill, parent);
    auto* stack = new QVBoxLayout(plate);
    stack->setContentsMargins(10, 10, 10, 10);
    stack->addWidget(new VaultBrowseLook::WrappedText(text, font, colour, selectable, plate));
    return plate;
}

// Takes buttons that were built without a parent, places them in list order in a row that wraps,
// and returns the row, owned by parent. None of the pointers may be null, as each is used at once.
QWidget* devFlowRow(QWidget* parent, std::initializer_list<QWidget*> buttons)
{
    auto* row = new QWidget(parent);
    auto* flow = new VornRiverLayout(row, 8, 8);
    for (QWidget* button : buttons) {
        // Gives the button its owner, so that it is destroyed together with the row and the card.
        button->setParent(row);
        flow->addWidget(button);
    }
    return row;
}

} // namespace

// ---- Database.

VaultDatabaseDetailCard::VaultDatabaseDetailCard(const VaultItem& item, KeloStudioContext& context,
                                                 KeloStudioSettingsAndLinks& settingsAndLinks,
                                                 VaultItemDetailUIState& uiState, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    // item.database is dereferenced below without a test, so only an item that carries database
    // details may be passed in.
    setAccessibleName(qt(VaultItemKinds::singularTitle(VaultItemKind::database, settingsAndLinks.language())));
    QVBoxLayout* column = contentLayout();
    column->setSpacing(12);
    auto* heading = new VaultBrowseLook::SymbolLabel("cylinder.split.1x2.fill",
                                                     VornWidgetText::itemText(VaultBrowseText::databaseHeader(item.database->engine)),
                                                     VaultBrowseLook::headline, QFont::DemiBold, VaultBrowseLook::accent());
    auto* open = new VaultBrowseLook::PrimaryButton(
        "arrow.up.forward.app.fill", qt(settingsAndLinks.t("Open in VornQuery", "VornQuery'de Aç")));
    // Holds a copy of the whole item, so VornQuery gets it as it was when the card was built; a
    // later edit reaches this button only through a new card.
    connect(open, &QPushButton::clicked, &settingsAndLinks,
            [&settingsAndLinks, item] { settingsAndLinks.openInVornQuery(item); });
    column->addWidget(new VaultBrowseLook::AdaptiveRow(heading, open, 8, this, 150));

    auto* tiles = new QHBoxLayout();
    tiles->setSpacing(14);
    tiles->addWidget(devInfoTile(qt(settingsAndLinks.t("Host", "Sunucu")), item.database->host, this), 1);
    // A port is five digits at most: its tile takes only that room, so host and database names keep whole words.
    tiles->addWidget(devInfoTile(QStringLiteral("Port"), std::to_string(item.database->port), this), 0);
    tiles->addWidget(devInfoTile(qt(settingsAndLinks.t("Database", "Veritabanı")), VaultBrowseText::orDash(item.database->name),
                                 this),
                     1);
    column->addLayout(tiles);
    column->addWidget(VaultBrowseLook::divider(this));
    // heldForCopy takes the name while the card is built and the handler keeps the holder it
    // returns; view() is called only at the moment of the click.
    column->addWidget(new VaultFieldRow(
        settingsAndLinks.t("Username", "Kullanıcı Adı"), item.username, false, settingsAndLinks.language(),
        [&context, value = VaultBrowseText::heldForCopy(item.username)] { context.copyPlain(value->view(), "DB Username"); }, this));
    column->addWidget(VaultBrowseLook::divider(this));
    // The label of the copy is made from the title: an item called Orders gives "Orders Password".
    // Masking follows the reveal flag in uiState, which the block gets for that reason.
    column->addWidget(new VaultSecretPasswordBlock(settingsAndLinks.t("Password", "Parola"), item.password,
                                                   item.title + " Password", context, settingsAndLinks, uiState, this));
}

// ---- SSH key.

VaultSSHKeyDetailCard::VaultSSHKeyDetailCard(const VaultItem& item, KeloStudioContext& context, KeloStudioTools& tools,
                                             KeloStudioSettingsAndLinks& settingsAndLinks,
                                             VaultItemDetailUIState& uiState, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    // item.ssh is dereferenced without a test, so the item must carry SSH details. The single
    // texts in it may be empty: an empty fingerprint, public key or private key just leaves out
    // its section.
    setAccessibleName(qt(VaultItemKinds::singularTitle(VaultItemKind::sshKey, settingsAndLinks.language())));
    QVBoxLayout* column = contentLayout();
    column->setSpacing(12);
    column->addWidget(new VaultBrowseLook::SymbolLabel("key.horizontal.fill", VornWidgetText::itemText(VaultBrowseText::sshHeader(item.ssh->keyType)),
                                                       VaultBrowseLook::headline, QFont::DemiBold, VaultBrowseLook::accent(),
                                                       this));

    // Decides three things below: whether the public key can be copied, whether its QR code can be
    // asked for, and whether its text block is built. Without a key the two buttons stay in place
    // but disabled.
    const bool hasPublicKey = !item.ssh->publicKey.empty();
    auto* copyPublic = new VaultBrowseLook::GlassButton(
        "doc.on.doc", qt(settingsAndLinks.t("Copy Public Key", "Açık Anahtarı Kopyala")), false);
    copyPublic->setEnabled(hasPublicKey);
    connect(copyPublic, &QPushButton::clicked, &context,
            [&context, value = item.ssh->publicKey] { context.copyPlain(value, "SSH Public Key"); });
    auto* showQR =
        new VaultBrowseLook::GlassButton("qrcode", qt(settingsAndLinks.t("Show QR", "QR Göster")), false);
    showQR->setObjectName(QStringLiteral("qr-ssh"));
    showQR->setEnabled(hasPublicKey);
    // Only sets the flag in the pane's state; the code itself is not drawn by this card.
    connect(showQR, &QPushButton::clicked, &uiState, [&uiState] { uiState.setShowSSHQR(true); });
    auto* load = new VaultBrowseLook::PrimaryButton(
        "bolt.shield.fill", qt(settingsAndLinks.t("Load into ssh-agent", "ssh-agent'a Yükle")));
    // Hands over a copy of the whole item as it was when the card was built. Whether the private
    // key is masked on screen plays no part.
    connect(load, &QPushButton::clicked, &tools, [&tools, item] { tools.loadSSHKeyIntoAgent(item, 3600); });
    auto* shell = new VaultBrowseLook::GlassButton(
        "terminal", qt(settingsAndLinks.t("Open in VornShell", "VornShell'de Aç")), false);
    connect(shell, &QPushButton::clicked, &settingsAndLinks,
            [&settingsAndLinks, item] { settingsAndLinks.openInVornShell(item); });
    column->addWidget(devFlowRow(this, {copyPublic, showQR, load, shell}));

    if (!item.ssh->fingerprint.empty()) {
        column->addWidget(new VaultFieldRow(
            settingsAndLinks.t("SHA-256 Fingerprint", "SHA-256 Parmak İzi"), item.ssh->fingerprint, false,
            settingsAndLinks.language(),
            [&context, value = item.ssh->fingerprint] { context.copyPlain(value, "Fingerprint"); }, this));
    }
    if (hasPublicKey) {
        auto* block = new QVBoxLayout();
        block->setSpacing(4);
        block->addWidget(VaultBrowseLook::label(
            qt(settingsAndLinks.t("Public Key (OpenSSH)", "Açık Anahtar (OpenSSH)")),
            VaultBrowseLook::caption2, QFont::DemiBold, VornGlassTokens::textMuted(), false, this));
        // A public key is meant to be given away, so it is shown in full and can be selected, with
        // no reveal button.
        block->addWidget(devTextBlock(VornWidgetText::itemText(item.ssh->publicKey), VaultBrowseLook::font(11, QFont::Normal, true),
                                      VornGlassTokens::textPrimary(), VornGlassTokens::surface1(), true, this));
        column->addLayout(block);
    }
    if (!item.ssh->privateKey.empty()) {
        // Read once, so that the symbol, the button text and the block below agree with each
        // other. The click reads the flag again and flips it, while this card keeps its look until
        // a new one is built.
        const bool revealed = uiState.revealSSHPrivateKey();
        auto* block = new QVBoxLayout();
        block->setSpacing(6);
        auto* header = new QHBoxLayout();
        QLabel* caption = VaultBrowseLook::label(
            qt(settingsAndLinks.t("Private Key (PEM / OpenSSH)", "Özel Anahtar (PEM / OpenSSH)")),
            VaultBrowseLook::caption2, QFont::DemiBold, VornGlassTokens::textMuted(), false, this);
        // The caption may wrap, so in a narrow pane it gives way to the two buttons beside it
        // instead of widening the card.
        caption->setWordWrap(true);
        header->addWidget(caption, 1);
        auto* reveal =
            new VaultBrowseLook::GlassButton(revealed ? "eye.slash" : "eye",
                                             qt(revealed ? settingsAndLinks.t("Hide", "Gizle")
                                                         : settingsAndLinks.t("Reveal", "Göster")),
                                             false, this, VaultBrowseLook::caption2);
        connect(reveal, &QPushButton::clicked, &uiState,
                [&uiState] { uiState.setRevealSSHPrivateKey(!uiState.revealSSHPrivateKey()); });
        header->addWidget(reveal);
        auto* copy =
            new VaultBrowseLook::GlassButton("doc.on.doc", qt(settingsAndLinks.t("Copy", "Kopyala")), false,
                                             this, VaultBrowseLook::caption2);
        // Copies the key itself even while the placeholder is on screen, and does so as a secret,
        // unlike the public key above.
        connect(copy, &QPushButton::clicked, &context,
                [&context, value = VaultBrowseText::heldForCopy(item.ssh->privateKey)] { context.copySecret(value->view(), "SSH Private Key"); });
        header->addWidget(copy);
        block->addLayout(header);
        if (revealed) {
            // Only this branch puts the text of the private key into a widget, where it can then
            // be selected. The other branch shows a fixed sentence and never reads the key.
            block->addWidget(devTextBlock(VornWidgetText::itemLines(item.ssh->privateKey), VaultBrowseLook::font(10.5, QFont::Normal, true),
                                          VornGlassTokens::warning(), VaultBrowseLook::withOpacity(Qt::black, 0.28), true,
                                          this));
        } else {
            // Nothing of the key shows while masked, not even its length.
            block->addWidget(devTextBlock(qt(settingsAndLinks.t("••••• Encrypted OpenSSH Private Key (loaded into ssh-agent "
                                                                "via stdin without disk writes) •••••",
                                                                "••••• Şifreli OpenSSH Özel Anahtarı (diske yazılmadan "
                                                                "stdin üzerinden ssh-agent'a yüklenir) •••••")),
                                          VaultBrowseLook::font(VaultBrowseLook::caption, QFont::Normal, true),
                                          VornGlassTokens::textMuted(), VornGlassTokens::surface1(), false, this));
        }
        column->addLayout(block);
    }
}

// ---- .env bundle.

VaultEnvBundleDetailCard::VaultEnvBundleDetailCard(const VaultItem& item, KeloStudioContext& context,
                                                   KeloStudioVaultFiles& vaultFiles, KeloStudioItems& items,
                                                   KeloStudioTools& tools, KeloStudioSettingsAndLinks& settingsAndLinks,
                                                   VaultItemDetailUIState& uiState, QWidget* parent)
    : VornGlassCard(16, 14, parent)
{
    // The bundle is read in two ways. The header and the entry rows use the item as passed in,
    // while the buttons for copying, exporting and comparing look the item up again by its id on
    // each click.
    setAccessibleName(qt(VaultItemKinds::singularTitle(VaultItemKind::envSecret, settingsAndLinks.language())));
    QVBoxLayout* column = contentLayout();
    column->setSpacing(12);
    // One flag for all rows; there is no reveal for a single entry. It also picks the symbol and
    // the name of the button.
    const bool revealed = uiState.revealEnvValues();

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    header->addWidget(
        new VaultBrowseLook::SymbolLabel(
            "terminal.fill",
            qt(VaultBrowseText::envHeader(item.envEntries.size(), settingsAndLinks.language())),
            VaultBrowseLook::headline, QFont::DemiBold, VaultBrowseLook::accent(), this),
        1);
    auto* reveal = new VaultBrowseLook::GlassButton(revealed ? "eye.slash" : "eye", QString(), false, this);
    // The name tells what a click will do, not the present state: while the values are revealed it
    // reads "Hide values".
    reveal->setAccessibleName(qt(revealed ? settingsAndLinks.t("Hide values", "Değerleri gizle")
                                          : settingsAndLinks.t("Reveal values", "Değerleri göster")));
    connect(reveal, &QPushButton::clicked, &uiState, [&uiState] { uiState.setRevealEnvValues(!uiState.revealEnvValues()); });
    header->addWidget(reveal, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* copy = new VaultBrowseLook::GlassButton(
        "doc.on.doc", qt(settingsAndLinks.t("Copy .env", ".env Kopyala")), false);
    // Asks for the stored item at the click, so an edit made since the card was built is included.
    // If no item has this id any more, storedItem returns nothing and the click has no effect.
    connect(copy, &QPushButton::clicked, &context,
            [&context, &items, id = item.id] {
                if (const std::optional<VaultItem> current = items.storedItem(id)) {
                    context.copyItemSecret(*current, ".env Bundle");
                }
            });
    auto* exportFile = new VaultBrowseLook::GlassButton(
        "square.and.arrow.up", qt(settingsAndLinks.t("Export .env (0600)", ".env Dışa Aktar")), false);
    // Uses the same fresh lookup as the copy, so the file is written from the bundle as it is
    // stored at the click.
    connect(exportFile, &QPushButton::clicked, &vaultFiles,
            [&vaultFiles, &items, id = item.id] {
                if (const std::optional<VaultItem> current = items.storedItem(id)) {
                    vaultFiles.exportDotEnvFile(*current);
                }
            });
    auto* run = new VaultBrowseLook::PrimaryButton(
        "play.fill", qt(settingsAndLinks.t("Run Command with .env", ".env ile Komut Çalıştır")));
    connect(run, &QPushButton::clicked, &tools, [&tools, &items, id = item.id] {
        // The runner's bundle first, so its page opens with this bundle chosen.
        tools.setEnvRunnerItemID(id);
        items.setDestination(KeloSidebarDestination::sshAndEnv());
    });
    auto* diff = new VaultBrowseLook::GlassButton(
        "arrow.left.arrow.right", qt(settingsAndLinks.t("Diff vs Disk .env", "Disk .env ile Karşılaştır")),
        false);
    // Does not capture this, since compareWithDiskEnvFile needs no card: everything it uses is
    // passed in. With uiState as the context object, the connection ends together with the state
    // that the answer is written to.
    connect(diff, &QPushButton::clicked, &uiState, [&context, &items, &settingsAndLinks, &uiState, id = item.id] {
        if (const std::optional<VaultItem> current = items.storedItem(id)) {
            compareWithDiskEnvFile(*current, context, items, settingsAndLinks, uiState);
        }
    });
    column->addWidget(devFlowRow(this, {copy, exportFile, run, diff}));

    auto* entries = new QVBoxLayout();
    entries->setSpacing(6);
    // One row for each entry, in the order of the bundle. A key that occurs twice gets two rows,
    // since nothing is merged here.
    for (const EnvEntry& entry : item.envEntries) {
        auto* row = new VaultPlate(VornGlassTokens::surface1(), this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(10, 7, 10, 7);
        line->setSpacing(8);
        QLabel* key = VaultBrowseLook::label(VornWidgetText::itemText(entry.key), 12, QFont::Bold, VaultBrowseLook::accent(), true, row);
        // Lines the values up: keys narrower than 140 all reserve that much, and a longer key
        // pushes only its own value to the right.
        key->setMinimumWidth(140);
        key->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        line->addWidget(key);
        // Elided in the middle, so both ends of a long value stay visible on one line; the copy
        // button still takes the whole value.
        auto* value = VaultBrowseLook::elidedLabel(VornWidgetText::itemText(VaultBrowseText::envShownValue(entry, revealed)), 12, QFont::Normal,
                                                   VornGlassTokens::textPrimary(), true, Qt::ElideMiddle, row);
        value->setAccessibleName(VornWidgetText::itemText(entry.key));
        line->addWidget(value, 1);
        auto* copyValue = new VaultBrowseLook::PlainButton("doc.on.doc", QString(), VaultBrowseLook::caption,
                                                           VornGlassTokens::textSecondary(), row);
        // The button has no text and there is one in every row, so its name is made from the key
        // to tell the rows apart for a screen reader.
        copyValue->setAccessibleName(
            VornWidgetText::itemText(VaultBrowseText::copyButtonName(entry.key, settingsAndLinks.language())));
        // isSecret is taken for each entry, so one bundle can mix both ways: a secret entry goes
        // through copySecret, another one through copyPlain. The stored value is copied even while
        // the row shows it masked.
        connect(copyValue, &QPushButton::clicked, &context,
                [&context, key = entry.key, value = VaultBrowseText::heldForCopy(entry.value), secret = entry.isSecret] {
                    if (secret) {
                        context.copySecret(value->view(), key);
                    } else {
                        context.copyPlain(value->view(), key);
                    }
                });
        line->addWidget(copyValue);
        entries->addWidget(row);
    }
    column->addLayout(entries);

    // The results live in the pane's state and not in the card, so a card built later shows them
    // again until they are dismissed. Only a missing value hides the summary: an empty list still
    // brings the heading and the Dismiss button.
    if (const auto& results = uiState.envDiffResults()) {
        column->addWidget(VaultBrowseLook::divider(this));
        auto* summary = new QVBoxLayout();
        summary->setSpacing(6);
        auto* heading = new QHBoxLayout();
        heading->addWidget(
            VaultBrowseLook::label(qt(settingsAndLinks.t("Disk .env Diff Summary", "Disk .env Fark Özeti")),
                                   VaultBrowseLook::caption, QFont::Bold, Qt::white, false, this));
        heading->addStretch(1);
        auto* dismiss =
            new VaultBrowseLook::PlainButton("", qt(settingsAndLinks.t("Dismiss", "Kapat")),
                                             VaultBrowseLook::caption2, VornGlassTokens::textSecondary(), this);
        // Resets to no value and not to an empty list, because by the test above an empty list
        // would keep the summary on screen.
        connect(dismiss, &QPushButton::clicked, &uiState, [&uiState] { uiState.setEnvDiffResults(std::nullopt); });
        heading->addWidget(dismiss);
        summary->addLayout(heading);
        // Each line names a key and its status but shows neither of the two values, so the summary
        // reveals no secret while the rows are masked.
        for (const EnvDiffEntry& result : *results) {
            auto* line = new QHBoxLayout();
            line->setSpacing(8);
            // Muted is the colour of an unchanged key and the starting point for the others. The
            // switch has no default label, so a compiler that checks enum switches can point out a
            // new status that lacks a case.
            QColor colour = VornGlassTokens::textMuted();
            switch (result.status) {
            case EnvDiffStatus::added:
                colour = VornGlassTokens::success();
                break;
            case EnvDiffStatus::removed:
                colour = VornGlassTokens::danger();
                break;
            case EnvDiffStatus::changed:
                colour = VornGlassTokens::warning();
                break;
            case EnvDiffStatus::unchanged:
                break;
            }
            QLabel* tag = VaultBrowseLook::label(qt(VaultBrowseText::envDiffTag(result.status)), VaultBrowseLook::caption2,
                                                 QFont::Bold, colour, true, this);
            // A fixed width gives the keys behind the tags a common left edge, however long the
            // text of the tag is.
            tag->setFixedWidth(72);
            line->addWidget(tag);
            line->addWidget(VaultBrowseLook::label(qt(result.key), VaultBrowseLook::caption, QFont::Normal, Qt::white, true,
                                                   this),
                            1);
            summary->addLayout(line);
        }
        column->addLayout(summary);
    }
}

// Lets the user choose a file and compares it with the entries of item. It returns before there is
// an answer: a pool thread does the work, then the results go into uiState, or a failure that can
// be explained goes into a toast. Call it on the main thread, since it opens a dialog and sets up
// guards for objects that live there.
void VaultEnvBundleDetailCard::compareWithDiskEnvFile(const VaultItem& item, KeloStudioContext& context,
                                                      KeloStudioItems& items,
                                                      KeloStudioSettingsAndLinks& settingsAndLinks,
                                                      VaultItemDetailUIState& uiState)
{
    VornFileDialogs::OpenRequest request;
    request.title =
        settingsAndLinks.t("Select Disk .env File to Compare", "Karşılaştırılacak Disk .env Dosyasını Seçin");
    const std::optional<std::filesystem::path> chosen = settingsAndLinks.chooseFileToOpen(request);
    // A cancelled dialog starts no worker and leaves the results of an earlier comparison in
    // place.
    if (!chosen) {
        return;
    }
    // The pane's state outlives every card; the parts are checked again when the answer arrives.
    QPointer<VaultItemDetailUIState> state(&uiState);
    // Guarded because these objects may be destroyed while the file is being read, and a plain
    // reference would then dangle. The worker only carries the pointers along and does not look
    // through them.
    QPointer<KeloStudioContext> guardedContext(&context);
    QPointer<KeloStudioItems> guardedItems(&items);
    // Fetched before the worker starts, so the pool thread need not touch settingsAndLinks to word
    // an error message.
    const VornLanguage language = settingsAndLinks.language();
    // Everything the worker reads goes in by value: the path, a copy of the entries and the id. An
    // edit during the read therefore can't disturb the comparison, which reflects the bundle as it
    // was at the click.
    vornStartWorker(*QThreadPool::globalInstance(), [state, guardedContext, guardedItems, language, path = *chosen,
                                                     entries = item.envEntries, id = item.id] {
        // At most one of the two gets a value: results is assigned as the last step of the try
        // block, so an exception leaves it empty.
        std::optional<std::vector<EnvDiffEntry>> results;
        std::optional<std::string> failure;
        try {
            // Reading and comparing both stay on the pool thread, so a slow disk or a long file
            // doesn't freeze the window.
            const std::string text = KeloUserFiles::readText(path, KeloUserFiles::maxDotEnvBytes);
            if (VornUtf8::isValid(text)) {
                results = ImportExportEngine::diffDotEnv(entries, text);
            }
        } catch (const VornFileReadError& error) {
            // A folder, a device or a huge file is refused before any byte is read; say why.
            if (error.errorCase() != VornFileReadError::Case::systemFailure) {
                // std::current_exception refers to the exception being handled, so the message has
                // to be made inside this block. Only the finished string travels to the main
                // thread.
                failure = KeloErrorText::describe(std::current_exception(), language);
            }
        } catch (...) {
        }
        // Posted to the application object, which outlives the pane; the pointers are checked on the main thread.
        vornPostQueued(
            QCoreApplication::instance(),
            [state, guardedContext, guardedItems, id, results = std::move(results),
             failure = std::move(failure)]() mutable {
                // Drops an answer that no longer fits. If a file is chosen for item A and the user
                // selects B before the read ends, the selected id differs from the captured one,
                // and the differences of A don't appear under B. The pointers are tested first,
                // because the selection is read through guardedItems.
                if (!state || !guardedContext || !guardedItems ||
                    guardedItems->selectedItemID() != std::optional<VornUUID>(id)) {
                    return;
                }
                if (failure) {
                    // A failure touches only the toast; results stored by an earlier comparison
                    // stay as they are.
                    guardedContext->showToast(*failure, true);
                }
                if (results) {
                    // Setting the state is what brings up the summary in the next card that is
                    // built. The move takes effect only because the lambda is mutable; a const
                    // capture would be copied instead.
                    state->setEnvDiffResults(std::move(results));
                }
            });
    });
}
