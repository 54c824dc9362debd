/*
 * Shows SSH keys in four cards: a form that generates a key, the keys in the vault, the identities
 * in ssh-agent and the key files under ~/.ssh. The frame is built once, and each of the three
 * lists is then redrawn as a whole when its own change signal arrives. Buttons pass their work to
 * the tools or context object and do not touch the rows themselves. A result therefore comes back
 * through a signal and a rebuild, never as a direct edit of a row.
 */
#include "kelo/app/views/tools/SSHStudioTabView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "kelo/app/views/tools/KeloToolsLookFilledBox.h"
#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"
#include "vornkit/utilities/VornUnicodeText.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace Look = KeloToolsLook;

namespace {

// Lower bound in pixels; the box may grow beyond it to fit its contents.
constexpr int keyTypePickerWidth = 210;

QLabel* sshEmptyLine(const QString& text, QWidget* parent)
{
    return Look::wrappingLabel(text, Look::font(Look::caption), VornGlassTokens::textSecondary(), parent);
}

// Title over a monospaced detail line, both cut at the row's width.
QVBoxLayout* sshTitleAndDetail(const std::string& title, const std::string& detail, QWidget* parent)
{
    // The layout is returned without a parent and becomes owned once the caller adds it to the
    // row. The labels belong to the given parent from the start.
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // Item titles, key comments and file names are outside text.
    auto* titleLabel = new KeloElidedLabel(VornWidgetText::itemText(title), Look::font(Look::callout, QFont::DemiBold),
                                           VornGlassTokens::textPrimary(), Qt::ElideRight, parent);
    // Converted once and used twice, so the label and its tooltip carry the same text.
    const QString shownDetail = VornWidgetText::itemText(detail);
    // Cut in the middle, so that the key type at the front and the end of the fingerprint both
    // stay visible in a narrow row. The tooltip has the full line.
    auto* detailLabel = new KeloElidedLabel(shownDetail, Look::font(Look::caption, QFont::Normal, true),
                                            VornGlassTokens::textSecondary(), Qt::ElideMiddle, parent);
    VornWidgetText::setPlainToolTip(*detailLabel, shownDetail);
    text->addWidget(titleLabel);
    text->addWidget(detailLabel);
    return text;
}

} // namespace

SSHStudioTabView::SSHStudioTabView(KeloStudioContext& context, KeloStudioItems& items, KeloStudioTools& tools,
                                   KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_items(items)
    , m_tools(tools)
    , m_settingsAndLinks(settingsAndLinks)
{
    // Must come before the connections: the slots write to title labels and row layouts that
    // build() creates. The references taken above are used for as long as the view lives, so those
    // objects have to outlive it.
    build();
    // Each signal redraws only the list it concerns, so a change in the agent leaves the vault and
    // local rows, and the focus within them, alone.
    connect(&items, &KeloStudioItems::sshKeyItemsChanged, this, [this] { rebuildVaultKeys(); });
    connect(&tools, &KeloStudioTools::agentIdentitiesChanged, this, [this] { rebuildAgent(); });
    connect(&tools, &KeloStudioTools::localSSHKeysChanged, this, [this] { rebuildLocalKeys(); });
}

// Counts the list at the moment of the call, so the title is right only if it is set again with
// the rows, as rebuildVaultKeys() does. Three keys give "Vault SSH Keys (3)".
QString SSHStudioTabView::vaultKeysTitle() const
{
    const std::string n = std::to_string(m_items.sshKeyItems().size());
    return Look::text("Vault SSH Keys (" + n + ")", "Kasa SSH Anahtarları (" + n + ")", m_settingsAndLinks.language());
}

QString SSHStudioTabView::agentTitle() const
{
    const std::string n = std::to_string(m_tools.agentIdentities().size());
    return Look::text("Active ssh-agent Identities (" + n + ")", "Aktif ssh-agent Kimlikleri (" + n + ")",
                      m_settingsAndLinks.language());
}

QString SSHStudioTabView::localKeysTitle() const
{
    const std::string n = std::to_string(m_tools.localSSHKeys().size());
    return Look::text("Local ~/.ssh Keys (" + n + ")", "Yerel ~/.ssh Anahtarları (" + n + ")",
                      m_settingsAndLinks.language());
}

// Creates the cards, the form and, for each list, a title label and an empty row layout. The three
// rebuild calls at the end fill them, so the first display and later updates go through the same
// code.
void SSHStudioTabView::build()
{
    const VornLanguage language = m_settingsAndLinks.language();
    QWidget* page = VornFeedbackLook::ScrollPage::fill(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    const QFont titleFont = Look::font(Look::headline, QFont::DemiBold);

    auto* generate = new Look::Card(16, 10, page);
    generate->column()->addWidget(Look::wrappingLabel(
        Look::withSymbol("wand.and.stars", Look::text("Generate New SSH Keypair in Vault (0700 Ephemeral Cleanup)",
                                                      "Kasada Yeni SSH Anahtar Çifti Üret", language)),
        titleFont, Look::accent(), generate));
    auto* form = Look::row(10);
    m_title = new QLineEdit(QString::fromUtf8(defaultKeyTitle), generate);
    Look::styleLineEdit(m_title);
    m_title->setPlaceholderText(Look::text("Key Title", "Anahtar Başlığı", language));
    m_title->setAccessibleName(m_title->placeholderText());
    m_comment = new QLineEdit(QString::fromUtf8(defaultKeyComment), generate);
    Look::styleLineEdit(m_comment);
    m_comment->setPlaceholderText(QStringLiteral("user@host"));
    m_comment->setAccessibleName(Look::text("Key Comment", "Anahtar Yorumu", language));
    // The field is filled in advance and the cursor would stand at the end, scrolling a long
    // comment out of view. Position 0 shows its beginning.
    m_comment->setCursorPosition(0);
    m_keyType = new QComboBox(generate);
    Look::styleComboBox(m_keyType);
    // At least the intended width, wide enough for the longer type name in the system font.
    m_keyType->setMinimumWidth(keyTypePickerWidth);
    m_keyType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_keyType->setAccessibleName(Look::text("Key Type", "Anahtar Türü", language));
    for (SSHKeyType type : allSSHKeyTypes) {
        // The name is a string_view, which need not end in a null character, so its length is
        // passed along. The type itself goes into the item's data as a number.
        const std::string_view name = displayName(type);
        m_keyType->addItem(QString::fromUtf8(name.data(), static_cast<int>(name.size())), static_cast<int>(type));
    }
    m_generate = Look::primaryButton(Look::withSymbol("key.fill", Look::text("Generate", "Üret", language)), generate);
    connect(m_generate, &QPushButton::clicked, this, [this] {
        // The form's values go as they stand; the view model names a key with a blank title after its type.
        const auto type = static_cast<SSHKeyType>(m_keyType->currentData().toInt());
        m_tools.generateAndSaveSSHKey(m_title->text().toStdString(), type, m_comment->text().toStdString());
    });
    form->addWidget(m_title, 1);
    form->addWidget(m_comment, 1);
    form->addWidget(m_keyType);
    form->addWidget(m_generate);
    generate->column()->addLayout(form);
    column->addWidget(generate);

    auto* vaultKeys = new Look::Card(16, 10, page);
    auto* vaultHeader = Look::row(8);
    m_vaultTitle = Look::label(QString(), titleFont, VornGlassTokens::textPrimary(), vaultKeys);
    vaultHeader->addWidget(m_vaultTitle);
    vaultHeader->addStretch(1);
    m_refresh = Look::glassButton(Look::withSymbol("arrow.clockwise", Look::text("Refresh", "Yenile", language)), false,
                                  vaultKeys, Look::caption);
    // Only asks the tools object to refresh. The rows change when the signals connected in the
    // constructor arrive.
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_tools.refreshSSHStudio(); });
    vaultHeader->addWidget(m_refresh);
    vaultKeys->column()->addLayout(vaultHeader);
    m_vaultRows = new QVBoxLayout;
    m_vaultRows->setSpacing(8);
    vaultKeys->column()->addLayout(m_vaultRows);
    column->addWidget(vaultKeys);

    auto* agent = new Look::Card(16, 10, page);
    m_agentTitle = Look::label(QString(), titleFont, Look::accent(), agent);
    agent->column()->addWidget(m_agentTitle);
    m_agentRows = new QVBoxLayout;
    m_agentRows->setSpacing(8);
    agent->column()->addLayout(m_agentRows);
    column->addWidget(agent);

    auto* local = new Look::Card(16, 10, page);
    m_localTitle = Look::label(QString(), titleFont, VornGlassTokens::textPrimary(), local);
    local->column()->addWidget(m_localTitle);
    m_localRows = new QVBoxLayout;
    m_localRows->setSpacing(8);
    local->column()->addLayout(m_localRows);
    column->addWidget(local);
    column->addStretch(1);

    rebuildVaultKeys();
    rebuildAgent();
    rebuildLocalKeys();
}

// Redraws the vault card from the current list: title with count, then either one line saying
// there are none or a row for each key. The language is read again on each run.
void SSHStudioTabView::rebuildVaultKeys()
{
    const VornLanguage language = m_settingsAndLinks.language();
    m_vaultTitle->setText(Look::withSymbol("lock.shield.fill", vaultKeysTitle()));
    Look::clearLayout(m_vaultRows);
    // Emptied together with the rows and before the early return, so an empty list leaves no
    // pointers to buttons of rows that are gone.
    m_copyButtons.clear();
    m_loadButtons.clear();
    // The widget that holds the title also becomes the parent of the rows, which saves keeping a
    // pointer to the card.
    QWidget* owner = m_vaultTitle->parentWidget();
    if (m_items.sshKeyItems().empty()) {
        m_vaultRows->addWidget(sshEmptyLine(Look::text("No SSH keys stored in vault yet.",
                                                       "Kasada henüz SSH anahtarı yok.", language), owner));
        return;
    }
    for (const VaultItem& item : m_items.sshKeyItems()) {
        auto* box = new Look::FilledBox(VornGlassTokens::surface1(), 8, owner);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(10, 10, 10, 10);
        // item.ssh is dereferenced without a test, so sshKeyItems() must hold only items that
        // carry key data. A key type of "ed25519" is shown as "ED25519", followed by the dot and
        // the fingerprint.
        line->addLayout(sshTitleAndDetail(item.title, VornUnicodeText::uppercased(item.ssh->keyType) + " · " + item.ssh->fingerprint,
                                          box),
                        1);
        VornGlassButton* copy = Look::glassButton(Look::text("Copy .pub", ".pub Kopyala", language), false, box);
        // The visible text is the same in each row. Adding the item's title lets a screen reader
        // tell the buttons apart.
        copy->setAccessibleName(copy->text() + QStringLiteral(": ") + VornWidgetText::itemText(item.title));
        // The public key is copied into the handler, because item refers to an element of a list
        // that may have changed by the time of the click.
        connect(copy, &QPushButton::clicked, this,
                [this, publicKey = item.ssh->publicKey] { m_context.copyPlain(publicKey, "Public Key"); });
        VornPrimaryButton* load = Look::primaryButton(
            Look::withSymbol("bolt.fill", Look::text("Load into ssh-agent", "ssh-agent'a Yükle", language)), box);
        // The button's text begins with a symbol, which is taken off so that the spoken name holds
        // words only.
        load->setAccessibleName(Look::withoutSymbol(load->text()) + QStringLiteral(": ") +
                                VornWidgetText::itemText(item.title));
        // Captures a copy of the whole item for the same reason as above, and passes the lifetime
        // in seconds along with the key.
        connect(load, &QPushButton::clicked, this,
                [this, item] { m_tools.loadSSHKeyIntoAgent(item, agentLifetimeSeconds); });
        line->addWidget(copy);
        line->addWidget(load);
        // Both lists grow once per row, so index i in either belongs to the key at position i.
        m_copyButtons.push_back(copy);
        m_loadButtons.push_back(load);
        m_vaultRows->addWidget(box);
    }
}

// Same pattern as the vault list, but the rows only display and have no buttons, so there is no
// button list to keep in step.
void SSHStudioTabView::rebuildAgent()
{
    m_agentTitle->setText(Look::withSymbol("bolt.shield.fill", agentTitle()));
    Look::clearLayout(m_agentRows);
    QWidget* owner = m_agentTitle->parentWidget();
    if (m_tools.agentIdentities().empty()) {
        m_agentRows->addWidget(
            sshEmptyLine(Look::text("No identities currently loaded in ssh-agent.",
                                    "ssh-agent içinde yüklü kimlik bulunmuyor.", m_settingsAndLinks.language()),
                         owner));
        return;
    }
    for (const SSHAgentIdentity& identity : m_tools.agentIdentities()) {
        auto* box = new Look::FilledBox(VornGlassTokens::surface1(), 8, owner);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(8, 8, 8, 8);
        line->addWidget(new Look::CapsuleBadge(VornWidgetText::itemText(identity.keyType),
                                               Look::font(Look::caption2, QFont::Bold, true), Look::accent(), 7, 3,
                                               0.16, box));
        QLabel* fingerprint = Look::label(VornWidgetText::itemText(identity.fingerprint),
                                          Look::font(Look::caption, QFont::Normal, true), VornGlassTokens::textPrimary(), box);
        // Ignored lets the row shrink below the fingerprint's natural width. Without it the long
        // text would set a minimum width for the row and so for the page. The stretch of 1 below
        // gives it the space that the badge and comment leave.
        fingerprint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        line->addWidget(fingerprint, 1);
        line->addWidget(Look::label(VornWidgetText::itemText(identity.comment), Look::font(Look::caption),
                                    VornGlassTokens::textSecondary(), box));
        m_agentRows->addWidget(box);
    }
}

// Redraws the key files with one import button each. The button list is cleared before the early
// return here too.
void SSHStudioTabView::rebuildLocalKeys()
{
    const VornLanguage language = m_settingsAndLinks.language();
    m_localTitle->setText(Look::withSymbol("folder.badge.person.crop", localKeysTitle()));
    Look::clearLayout(m_localRows);
    m_importButtons.clear();
    QWidget* owner = m_localTitle->parentWidget();
    if (m_tools.localSSHKeys().empty()) {
        m_localRows->addWidget(sshEmptyLine(Look::text("No public keys found under ~/.ssh.",
                                                       "~/.ssh klasöründe açık anahtar bulunamadı.", language), owner));
        return;
    }
    for (const LocalSSHKeyFile& key : m_tools.localSSHKeys()) {
        auto* box = new Look::FilledBox(VornGlassTokens::surface1(), 8, owner);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(9, 9, 9, 9);
        // The key type is shown as the tools object gives it, without the upper case used for
        // vault keys.
        line->addLayout(sshTitleAndDetail(key.name, key.keyType + " · " + key.fingerprint, box), 1);
        VornGlassButton* import = Look::glassButton(
            Look::withSymbol("square.and.arrow.down", Look::text("Import to Vault", "Kasaya Aktar", language)), true, box);
        import->setAccessibleName(Look::withoutSymbol(import->text()) + QStringLiteral(": ") +
                                  VornWidgetText::itemText(key.name));
        // The key record is captured by value, so the click imports the file this row stands for
        // even if the list has been read again since.
        connect(import, &QPushButton::clicked, this, [this, key] { m_tools.importLocalSSHKey(key); });
        line->addWidget(import);
        m_importButtons.push_back(import);
        m_localRows->addWidget(box);
    }
}
