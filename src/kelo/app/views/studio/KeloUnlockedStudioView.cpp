/*
 * Builds the window contents shown while a vault is open: a top bar, three notice strips, the
 * sidebar and one exchangeable page beside it. The view model holds the state; its signals make
 * this view re-read that state, and the buttons only call back into it. The builders leave wording
 * to closures collected in m_translations, so a language change reruns them instead of rebuilding
 * widgets. The owner must call closeSession on a lock and openSession on an unlock, because no
 * handler here listens for the lock state itself.
 */
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"

#include "kelo/app/views/studio/KeloUnlockedStudioView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/KeloPalette.h"
#include "kelo/app/views/studio/KeloSidebarView.h"
#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "kelo/app/views/kit/KeloSymbolGlassButton.h"
#include "kelo/app/views/kit/KeloSymbolPrimaryButton.h"
#include "kelo/app/views/kit/KeloTintedPanel.h"
#include "kelo/app/views/studio/KeloVersionBadgeSlot.h"
#include "vornkit/desktop/chrome/VornHeaderBar.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornGroundBackground.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/desktop/emblems/VornBrandMark.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"

namespace {

// The list and detail split with a hairline handle. A style sheet would do the same, but it puts every page
// inside under the style-sheet style, which ignores the palettes the item screens paint with.
class KeloHairlineSplitter final : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    // QSplitter calls this for each widget it takes in, so every divider comes out as the flat
    // painted Handle; the splitter is its parent and frees it.
    QSplitterHandle* createHandle() override { return new Handle(orientation(), this); }

private:
    class Handle final : public QSplitterHandle {
    public:
        using QSplitterHandle::QSplitterHandle;

    protected:
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            // QSplitter gives a very thin handle a wider rectangle for the mouse and masks the
            // drawing, so filling all of rect() still shows only the thin line.
            painter.fillRect(rect(), VornGlassTokens::borderSubtle());
        }
    };
};

// A one-point line in a colour, across (horizontal) or down (vertical).
class KeloHairline : public QWidget {
public:
    KeloHairline(Qt::Orientation orientation, const QColor& colour, QWidget* parent)
        : QWidget(parent), m_colour(colour)
    {
        // The thin side is fixed at 1 and the other side expands, so a layout stretches the line
        // along its length and never makes it thicker.
        if (orientation == Qt::Horizontal) {
            setFixedHeight(1);
            setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        } else {
            setFixedWidth(1);
            setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_colour); }

private:
    QColor m_colour;
};

// Stands in for a page whose screen is not part of this build.
QWidget* keloPlaceholderPage(const QString& name, QWidget* parent)
{
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* label = KeloStudioStyle::plainLabel(name, KeloStudioStyle::font(KeloStudioStyle::headline),
                                              VornGlassTokens::textMuted(), page);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return page;
}

// Makes a small cross button with an icon and no text. The caller has to give it an accessible
// name, as the demo banner does in its translation closure.
QToolButton* keloCloseButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    button->setIcon(VornSymbolIcon::icon(QStringLiteral("xmark"), VornGlassTokens::textSecondary()));
    button->setIconSize(QSize(12, 12));
    return button;
}

} // namespace

KeloUnlockedStudioView::KeloUnlockedStudioView(KeloStudioViewModel& viewModel, const KeloStudioScreens& screens,
                                               QWidget* parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_screens(screens)
{
    // Left out of the layout below. As the first child created it starts at the bottom of the
    // stacking order, under the bar, the banners and the pages.
    new VornGroundBackground(VornProductPalette::deepEmerald, this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The four build calls also fill member pointers and m_translations. They must all run before
    // retranslate at the end, which uses those pointers without checking them.
    column->addWidget(buildTopBar());
    column->addWidget(new KeloHairline(Qt::Horizontal, VornGlassTokens::borderSubtle(), this));
    column->addWidget(buildUnsavedStatusLine());
    column->addWidget(buildDemoBanner());
    column->addWidget(buildRecoveryBanner());

    m_body = new QHBoxLayout();
    m_body->setSpacing(0);
    m_sidebar = new KeloSidebarView(viewModel.vaultFiles(), viewModel.items(), viewModel.tools(),
                                    viewModel.settingsAndLinks(), this);
    m_body->addWidget(m_sidebar);
    m_body->addWidget(new KeloHairline(Qt::Vertical, VornGlassTokens::borderSubtle(), this));
    // The stretch of 1 gives all spare height to the sidebar and page; a strip that is hidden
    // takes no room, so the body moves up.
    column->addLayout(m_body, 1);
    m_pageKind = pageKindFor(viewModel.items().destination());
    // The first page is made without asking whether the vault is unlocked, unlike in the signal
    // handler below.
    showPageFor(viewModel.items().destination());

    QObject::connect(&viewModel.items(), &KeloStudioItems::destinationChanged, this, [this] {
        // While locked the studio waits hidden, with no tool page: the next unlock makes the one chosen then.
        if (m_viewModel.session().isUnlocked()) {
            showPageFor(m_viewModel.items().destination());
        }
    });
    QObject::connect(&viewModel.settingsAndLinks(), &KeloStudioSettingsAndLinks::languageChanged, this,
                     [this] { retranslate(); });
    // The name is no part of the translations, since it does not depend on the language, so it
    // needs its own update when the document changes.
    QObject::connect(&viewModel.items(), &KeloStudioItems::documentChanged, this, [this] {
        m_vaultName->setText(VornWidgetText::itemText(m_viewModel.items().document().vaultName));
    });
    // These three signals share one handler that works out all the strips afresh from the session,
    // so the order in which they arrive does not matter.
    QObject::connect(&viewModel.session(), &KeloStudioSession::demoPasswordBannerChanged, this,
                     [this] { refreshBanners(); });
    QObject::connect(&viewModel.session().diskChanges(), &KeloStudioDiskChanges::unsavedChangeChanged, this,
                     [this] { refreshBanners(); });
    QObject::connect(&viewModel.session(), &KeloStudioSession::generatedRecoveryKeyChanged, this,
                     [this] { refreshBanners(); });
    // Most labels and buttons were created with empty text. This first pass fills them and also
    // sets which strips are visible.
    retranslate();
}

// Reduces a destination to the kind of page that shows it. Favorites, trash, all items and every
// category share the items page, so moving between them keeps the same widgets.
KeloUnlockedStudioView::PageKind KeloUnlockedStudioView::pageKindFor(const KeloSidebarDestination& destination)
{
    using Case = KeloSidebarDestination::Case;
    // There is no default case, so a compiler can warn when a new destination is not handled; the
    // return after the switch covers values outside the enum.
    switch (destination.kindOfPage()) {
    case Case::didezoriro:
        return PageKind::didezoriro;
    case Case::generator:
        return PageKind::generator;
    case Case::sshAndEnv:
        return PageKind::sshAndEnv;
    case Case::settings:
        return PageKind::settings;
    case Case::allItems:
    case Case::favorites:
    case Case::trash:
    case Case::category:
        return PageKind::items;
    }
    return PageKind::items;
}

// Takes a tool page down and leaves m_pageKind as it was. The null m_page is what forces a new
// page later: after a lock on the generator, openSession asks for the same kind, finds no page and
// builds a fresh one.
void KeloUnlockedStudioView::closeSession()
{
    // The item pages follow the view model, which a lock empties; a tool page keeps what it showed (a generated
    // password, a runner's output), so it goes.
    if (m_page != nullptr && m_pageKind != PageKind::items) {
        // Later, not now: the lock may come from a button on that page.
        m_page->hide();
        // The layout must let go of the page now, because deletion waits for the event loop and a
        // new page may be added before then.
        m_body->removeWidget(m_page);
        m_page->deleteLater();
        m_page = nullptr;
    }
    // The unsaved line depends on isUnlocked, for which this view has no signal connected, so it
    // is worked out again here and in openSession.
    refreshBanners();
}

void KeloUnlockedStudioView::openSession()
{
    // Catches up with a destination picked while locked, which the signal handler skipped. An
    // items page that survived the lock is kept if the destination still calls for one.
    showPageFor(m_viewModel.items().destination());
    refreshBanners();
}

// Makes the page match the destination, replacing widgets only when the kind differs or no page
// exists. On return m_page is set, m_pageKind describes it, and it sits last in the body after the
// sidebar and its hairline.
void KeloUnlockedStudioView::showPageFor(const KeloSidebarDestination& destination)
{
    const PageKind kind = pageKindFor(destination);
    // Going from favorites to trash ends here, as both map to items; the existing list and detail
    // have to follow the view model themselves.
    if (m_page != nullptr && kind == m_pageKind) {
        return;
    }
    if (m_page != nullptr) {
        // Later, not now: the page may be inside the very signal that brought us here.
        m_page->hide();
        m_body->removeWidget(m_page);
        m_page->deleteLater();
    }
    m_pageKind = kind;
    // Never returns null: an empty maker and a maker that returns nullptr both lead to the
    // placeholder, so the code below can use the result unchecked. A missing generator screen, for
    // example, shows the words Password Generator.
    const auto make = [this](const KeloStudioScreens::PageMaker& maker, const QString& name, QWidget* parent) {
        QWidget* page = maker ? maker(m_viewModel, parent) : nullptr;
        return page != nullptr ? page : keloPlaceholderPage(name, parent);
    };
    // Until a case assigns it, m_page may still point at the old page awaiting deletion. Every
    // kind therefore needs a case that sets it, because the lines after the switch use it at once.
    switch (kind) {
    case PageKind::items: {
        auto* split = new KeloHairlineSplitter(Qt::Horizontal, this);
        // With collapsing off, neither pane can be dragged below its minimum, so the split needs
        // at least 280 + 1 + 440 = 721 points of width.
        split->setChildrenCollapsible(false);
        split->setHandleWidth(1);
        QWidget* list = make(m_screens.itemList, QStringLiteral("Items"), split);
        list->setMinimumWidth(280);
        list->setMaximumWidth(420);
        QWidget* detail = make(m_screens.itemDetail, QStringLiteral("Detail"), split);
        detail->setMinimumWidth(440);
        // Both panes already have the splitter as parent; these calls settle the order, list
        // first. The indexes used below depend on it, and stretch factors only take effect once
        // the widgets are in.
        split->addWidget(list);
        split->addWidget(detail);
        // Extra width from a larger window goes to the detail pane, while the list keeps its size.
        split->setStretchFactor(0, 0);
        split->setStretchFactor(1, 1);
        // A request rather than final widths: QSplitter fits the two numbers to the room it really
        // has, within the limits set above.
        split->setSizes({335, 10000});
        m_page = split;
        break;
    }
    case PageKind::didezoriro:
        m_page = make(m_screens.didezoriro, QStringLiteral("Didezoriro"), this);
        break;
    case PageKind::generator:
        m_page = make(m_screens.generator, QStringLiteral("Password Generator"), this);
        break;
    case PageKind::sshAndEnv:
        m_page = make(m_screens.sshAndEnv, QStringLiteral("SSH Agent & .env Runner"), this);
        break;
    case PageKind::settings:
        m_page = make(m_screens.settings, QStringLiteral("Settings & Logs"), this);
        break;
    }
    m_page->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The sidebar was added with no stretch, so this factor of 1 gives the page all the remaining
    // width.
    m_body->addWidget(m_page, 1);
}

// Creates the bar with brand, vault name and version badge on the left and four action buttons on
// the right, and connects the buttons to the view model.
QWidget* KeloUnlockedStudioView::buildTopBar()
{
    namespace Style = KeloStudioStyle;
    auto* bar = new VornHeaderBar(52, 16, 8, Style::withOpacity(Qt::black, 0.16), this);
    QHBoxLayout* row = bar->contentLayout();
    row->setSpacing(10);
    row->addWidget(new VornBrandMark(22, VornBrandMarkStyle::app(VornAppIdentity::vornKelo), bar));
    auto* titles = new QVBoxLayout();
    titles->setSpacing(1);
    titles->addWidget(Style::plainLabel(QStringLiteral("VornKelo"), Style::font(13.5, QFont::Bold), Qt::white, bar));
    m_vaultName = new KeloElidedLabel(VornWidgetText::itemText(m_viewModel.items().document().vaultName),
                                      Style::font(10.5), VornGlassTokens::textSecondary(), Qt::ElideRight, bar);
    // A longer name is cut with an ellipsis at its right end instead of pushing the buttons along.
    m_vaultName->setMaximumWidth(260);
    titles->addWidget(m_vaultName);
    row->addLayout(titles);
    // The badge slot returns a callable, kept with the other translations so that it runs again on
    // each language change.
    m_translations.push_back(keloVersionBadgeSlot(row, m_viewModel.settingsAndLinks(), bar));
    row->addStretch(1);

    auto* newItem = new KeloSymbolPrimaryButton(QStringLiteral("plus"), QString(), bar);
    m_newItem = newItem;
    // The global hot key, written as Linux keyboards name it.
    auto* spotlight = new KeloSymbolGlassButton(QStringLiteral("magnifyingglass"), QStringLiteral("Spotlight Shift+Ctrl+Alt+P"),
                                                false, bar);
    m_spotlight = spotlight;
    auto* importExport = new KeloSymbolGlassButton(QStringLiteral("arrow.up.arrow.down"), QString(), false, bar);
    m_importExport = importExport;
    auto* lock = new KeloSymbolGlassButton(QStringLiteral("lock.fill"), QString(), false, bar);
    m_lock = lock;
    for (QPushButton* button : {m_newItem, m_spotlight, m_importExport, m_lock}) {
        // Stops the Enter key from pressing one of these buttons if the view is ever placed inside
        // a dialog.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    // Reads the language when it runs, not when it is created, so one closure serves every later
    // switch. The spotlight button is absent because its text is the same in both languages.
    m_translations.push_back([this] {
        const VornLanguage language = m_viewModel.settingsAndLinks().language();
        const auto label = [](QPushButton* button, const QString& text) {
            button->setText(Style::literalButtonText(text));
            button->setAccessibleName(text);
        };
        label(m_newItem, Style::text("New Item", "Yeni Öğe", language));
        label(m_importExport, Style::text("Import / Export", "İçe / Dışa Aktar", language));
        label(m_lock, Style::text("Lock", "Kilitle", language));
        m_lock->setToolTip(Style::text("Lock Vault (Ctrl+L)", "Kasayı Kilitle (Ctrl+L)", language));
    });

    QObject::connect(m_newItem, &QPushButton::clicked, this, [this] {
        const KeloSidebarDestination& destination = m_viewModel.items().destination();
        // On a category page the new item takes that category's kind; on any other page, such as
        // favorites or settings, it starts as a login. categoryKind is asked only when the
        // destination is a category.
        m_viewModel.editorSheet().beginNewItem(destination.kindOfPage() == KeloSidebarDestination::Case::category
                                             ? destination.categoryKind()
                                             : VaultItemKind::login);
    });
    QObject::connect(m_spotlight, &QPushButton::clicked, this, [this] {
        // The callback can be unset, in which case a click does nothing.
        if (const auto& toggle = m_viewModel.settingsAndLinks().onToggleQuickSearchHUD()) {
            toggle();
        }
    });
    QObject::connect(m_importExport, &QPushButton::clicked, this,
                     [this] { m_viewModel.vaultFiles().setShowImportExportSheet(true); });
    // Only asks the session to lock. Nothing is taken down here; that happens in closeSession,
    // which may run while this click is still being handled.
    QObject::connect(m_lock, &QPushButton::clicked, this,
                     [this] { m_viewModel.session().requestLock(std::string("toolbar button")); });
    return bar;
}

// Builds the strip that warns of changes not yet on disk. It has no dismiss button: refreshBanners
// alone shows and hides it, so it stays for as long as the unsaved change does.
QWidget* KeloUnlockedStudioView::buildUnsavedStatusLine()
{
    namespace Style = KeloStudioStyle;
    const QColor warning = VornGlassTokens::warning();
    // The same warning colour as the demo banner but stronger, 0.18 and 0.45 against 0.14 and
    // 0.35, so this strip stands out more.
    auto* line = new KeloTintedPanel(Style::withOpacity(warning, 0.18), 0, Style::withOpacity(warning, 0.45), this);
    line->setObjectName(QStringLiteral("studio.unsavedStatus"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(8);
    const QFont caption = Style::font(Style::caption, QFont::DemiBold);
    auto* symbol = new QLabel(line);
    // The height comes from the caption font, so the symbol is as tall as a line of the text
    // beside it.
    symbol->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle.fill"),
                                             QFontMetrics(caption).height(), warning, devicePixelRatioF()));
    row->addWidget(symbol);
    m_unsavedText = Style::plainLabel(QString(), caption, Qt::white, line);
    m_unsavedText->setWordWrap(true);
    row->addWidget(m_unsavedText, 1);
    m_translations.push_back([this] {
        m_unsavedText->setText(Style::text(
            "Not saved to disk: your changes are only in this window until a save succeeds.",
            "Diske kaydedilmedi: değişiklikleriniz bir kayıt başarılı olana dek yalnızca bu pencerede.",
            m_viewModel.settingsAndLinks().language()));
    });
    m_unsavedStatus = line;
    return line;
}

// Builds the strip that shows the demo vault's password. The message is left to refreshBanners,
// since it combines the language with a hint that can change or vanish.
QWidget* KeloUnlockedStudioView::buildDemoBanner()
{
    namespace Style = KeloStudioStyle;
    const QColor warning = VornGlassTokens::warning();
    auto* banner = new KeloTintedPanel(Style::withOpacity(warning, 0.14), 0, Style::withOpacity(warning, 0.35), this);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    const QFont caption = Style::font(Style::caption);
    auto* sparkles = new QLabel(banner);
    sparkles->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("sparkles"), QFontMetrics(caption).height(), warning,
                                               devicePixelRatioF()));
    row->addWidget(sparkles);
    m_demoText = Style::plainLabel(QString(), caption, Qt::white, banner);
    m_demoText->setWordWrap(true);
    // Lets the user select the password in the message and copy it.
    m_demoText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(m_demoText, 1);
    m_rotateNow = new KeloSymbolGlassButton(QString(), QString(), true, banner);
    m_rotateNow->setAutoDefault(false);
    row->addWidget(m_rotateNow);
    auto* dismiss = keloCloseButton(banner);
    row->addWidget(dismiss);
    QObject::connect(m_rotateNow, &QPushButton::clicked, this,
                     [this] { m_viewModel.session().setShowRotatePasswordSheet(true); });
    // Clears the hint in the session instead of hiding the panel. A panel merely hidden would come
    // back at the next refreshBanners, which shows it whenever a hint is set.
    QObject::connect(dismiss, &QToolButton::clicked, this,
                     [this] { m_viewModel.session().setDemoPasswordBanner(std::nullopt); });
    // The captured button is a child of the banner, so the pointer stays good for as long as this
    // view keeps its widgets. It gets only an accessible name because it shows no text.
    m_translations.push_back([this, dismiss] {
        const VornLanguage language = m_viewModel.settingsAndLinks().language();
        const QString rotate = Style::text("Rotate Now", "Şimdi Değiştir", language);
        m_rotateNow->setText(rotate);
        m_rotateNow->setAccessibleName(rotate);
        dismiss->setAccessibleName(Style::text("Dismiss", "Kapat", language));
    });
    m_demoBanner = banner;
    m_dismissDemoTool = dismiss;
    return banner;
}

// Builds the strip that shows a newly generated recovery key with a copy and a confirm button. The
// key itself is put in and taken out by refreshBanners.
QWidget* KeloUnlockedStudioView::buildRecoveryBanner()
{
    namespace Style = KeloStudioStyle;
    const QColor accent = KeloPalette::accent();
    auto* banner = new KeloTintedPanel(Style::withOpacity(accent, 0.14), 0, Style::withOpacity(accent, 0.35), this);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* symbol = new QLabel(banner);
    symbol->setPixmap(VornSymbolIcon::pixmap(QStringLiteral("key.shield.fill"), 20, accent, devicePixelRatioF()));
    row->addWidget(symbol);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_recoveryTitle = Style::plainLabel(QString(), Style::font(Style::caption, QFont::Bold), Qt::white, banner);
    m_recoveryTitle->setWordWrap(true);
    texts->addWidget(m_recoveryTitle);
    // A read-only field rather than a label: its text can be wiped when the key goes (VornSecretField).
    m_recoveryKey = new VornSecretLineEdit(banner);
    m_recoveryKey->setReadOnly(true);
    m_recoveryKey->setFrame(false);
    // The Tab key passes over the field, while a click can still focus it to select text.
    m_recoveryKey->setFocusPolicy(Qt::ClickFocus);
    m_recoveryKey->setContextMenuPolicy(Qt::NoContextMenu);
    m_recoveryKey->setFont(Style::font(11.5, QFont::DemiBold, true));
    // HexArgb keeps the accent's alpha, which the shorter RGB form would drop.
    m_recoveryKey->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; }")
                                     .arg(accent.name(QColor::HexArgb)));
    texts->addWidget(m_recoveryKey);
    row->addLayout(texts, 1);
    m_copyKey = new KeloSymbolGlassButton(QStringLiteral("doc.on.doc"), QString(), false, banner);
    m_copyKey->setAutoDefault(false);
    row->addWidget(m_copyKey);
    m_savedKey = new KeloSymbolPrimaryButton(QString(), QString(), banner);
    m_savedKey->setAutoDefault(false);
    row->addWidget(m_savedKey);
    QObject::connect(m_copyKey, &QPushButton::clicked, this, [this] {
        // Takes the key from the session at the moment of the click, not from the text field, and
        // does nothing if the key has gone by then.
        if (const auto& key = m_viewModel.session().generatedRecoveryKey()) {
            m_viewModel.context().copySecret(key->view(), "Recovery Key");
        }
    });
    // The strip has no dismiss cross; it goes away only once the session no longer holds a key.
    QObject::connect(m_savedKey, &QPushButton::clicked, this,
                     [this] { m_viewModel.session().confirmRecoveryKeySaved(); });
    m_translations.push_back([this] {
        const VornLanguage language = m_viewModel.settingsAndLinks().language();
        m_recoveryTitle->setText(Style::text("Save Your Offline Recovery Key (shown once)",
                                             "Çevrimdışı Kurtarma Anahtarınızı Saklayın (tek seferlik)", language));
        const QString copy = Style::text("Copy", "Kopyala", language);
        m_copyKey->setText(copy);
        m_copyKey->setAccessibleName(copy);
        const QString saved = Style::text("I Saved It", "Kaydettim", language);
        m_savedKey->setText(saved);
        m_savedKey->setAccessibleName(saved);
    });
    m_recoveryBanner = banner;
    return banner;
}

// Runs every stored closure in the order the builders added them. It can be repeated at any time,
// as the closures only set texts and names.
void KeloUnlockedStudioView::retranslate()
{
    for (const auto& apply : m_translations) {
        apply();
    }
    // The demo message is not in the closures, so a language change reaches it through this call.
    refreshBanners();
}

// Sets the visibility and contents of all three strips from the session's present state. It keeps
// nothing between calls, so an extra call does no harm.
void KeloUnlockedStudioView::refreshBanners()
{
    m_unsavedStatus->setVisible(m_viewModel.session().isUnlocked() && m_viewModel.session().diskChanges().holdsUnsavedChange());
    const auto& hint = m_viewModel.session().demoPasswordBanner();
    // Follows the hint alone, as the recovery strip follows the key; only the unsaved line also
    // asks whether the vault is unlocked.
    m_demoBanner->setVisible(hint.has_value());
    if (hint) {
        // The hint is the password itself, placed between quotation marks: a hint of abc reads:
        // demo master password is "abc". Both languages are composed and one is chosen below.
        const std::string en = "Instant Demo Vault active — demo master password is \"" + *hint +
                               "\". Rotate it in Settings before storing real secrets.";
        const std::string tr = "Hızlı Demo Kasa aktif — demo ana parolası \"" + *hint +
                               "\". Gerçek sırlar eklemeden önce Ayarlar'dan değiştirin.";
        m_demoText->setText(KeloStudioStyle::text(en, tr, m_viewModel.settingsAndLinks().language()));
    } else {
        // Hiding the panel would leave the password in the label, so the text is emptied as well.
        m_demoText->clear();
    }
    const auto& key = m_viewModel.session().generatedRecoveryKey();
    m_recoveryBanner->setVisible(key.has_value());
    // The key leaves the screen, wiped, as soon as the view model lets it go.
    if (key) {
        VornSecretField::show(*m_recoveryKey, *key);
    } else {
        VornSecretField::show(*m_recoveryKey, VornSecureBuffer());
    }
}
