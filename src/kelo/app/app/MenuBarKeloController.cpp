/*
 * Runs the tray item: a painted status icon, a tooltip, a context menu and a popover opened by a
 * click. Changes of lock state, language and document, and ticks of the clipboard countdown, all
 * end in render(), which touches the tray only when the icon state or the tooltip text differs.
 * The menu is filled separately and again at each opening, because its entries depend on language
 * and lock state. The four referenced parts must outlive the controller, since tearDown(), which
 * the destructor also runs, still unregisters from them.
 */
#include "kelo/app/app/MenuBarKeloController.h"

#include <algorithm>

#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>

#include "kelo/app/app/KeloQuickAccessRules.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioSession.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloQuickPanel.h"
#include "kelo/core/crypto/PasswordGenerator.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

// The colour of the open-lock icon.
const QColor unlockedIconColour = QColor::fromRgbF(0.28f, 0.90f, 0.76f, 1.0f);

} // namespace

MenuBarKeloController::MenuBarKeloController(KeloStudioContext& context, KeloStudioSession& session,
                                             KeloStudioItems& items, KeloStudioSettingsAndLinks& settingsAndLinks,
                                             std::function<void()> onOpenStudio,
                                             std::function<void()> onToggleQuickSearch, QObject* parent)
    : QObject(parent)
    , m_context(context)
    , m_session(session)
    , m_items(items)
    , m_settingsAndLinks(settingsAndLinks)
    , m_onOpenStudio(std::move(onOpenStudio))
    , m_onToggleQuickSearch(std::move(onToggleQuickSearch))
    , m_menu(std::make_unique<QMenu>())
    , m_popover(popoverSize, true, {})
{
    m_tray = new QSystemTrayIcon(this);
    // The tray does not own its menu; m_menu does. tearDown() deletes the tray before the members
    // are destroyed, so the tray never holds a dead menu.
    m_tray->setContextMenu(m_menu.get());
    // Built anew before every opening, in the language of that moment; the popover closes first.
    connect(m_menu.get(), &QMenu::aboutToShow, this, [this] {
        closePopover();
        rebuildContextMenu();
    });
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click toggles the popover. Other reasons, such as Context or MiddleClick,
        // are ignored here; the tray opens the context menu by itself.
        if (reason == QSystemTrayIcon::Trigger)
            togglePopover();
    });
    rebuildContextMenu();

    // A tray shown through the session bus exports the menu as it stands and may never ask it to show: the menu
    // follows the language and the lock at once, not only at its next opening here.
    const auto renderAll = [this] {
        // Rebuilding deletes the menu's actions, so an open menu is left alone; if the vault locks
        // meanwhile, aboutToShow refreshes the entries at the next opening.
        render();
        if (!m_menu->isVisible())
            rebuildContextMenu();
    };
    connect(&m_session, &KeloStudioSession::isUnlockedChanged, this, renderAll);
    connect(&m_settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, renderAll);
    connect(&m_items, &KeloStudioItems::documentChanged, this, [this] { render(); });
    QPointer<MenuBarKeloController> self(this);
    // This observer is no Qt connection and does not end with the controller. The returned id lets
    // tearDown() remove it, and the QPointer turns a call after destruction into a no-op.
    m_bannerObserver = m_context.clipboardService().bannerState().addObserver([self](ClipboardBannerState::Field field) {
        if (self && field == ClipboardBannerState::Field::remainingSeconds)
            self->render();
    });
    // Rendered first so that the tray already has an icon when it appears.
    render();
    m_tray->show();
}

MenuBarKeloController::~MenuBarKeloController()
{
    tearDown();
}

// May run twice, first explicitly and then from the destructor: the observer id is reset after
// use, and deleting the tray nulls its QPointer, which also makes render() return early.
void MenuBarKeloController::tearDown()
{
    closePopover();
    if (m_bannerObserver) {
        m_context.clipboardService().bannerState().removeObserver(*m_bannerObserver);
        m_bannerObserver.reset();
    }
    // Drops each connection from these parts to this object, whatever the signal. Otherwise a lock
    // or language change would still rebuild the menu after the tray is gone.
    for (const QObject* part : std::initializer_list<const QObject*>{&m_session, &m_settingsAndLinks, &m_items})
        disconnect(part, nullptr, this, nullptr);
    if (m_tray) {
        m_tray->hide();
        delete m_tray;
    }
}

QIcon MenuBarKeloController::statusIcon(bool isUnlocked, const std::optional<int>& remainingSeconds)
{
    constexpr int side = 64;
    QPixmap canvas(side, side);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString symbol = isUnlocked ? QStringLiteral("lock.open.fill") : QStringLiteral("key.viewfinder");
    const QColor colour = isUnlocked ? unlockedIconColour : QColor(Qt::white);
    // An empty optional means no countdown; a held 0 still counts as one and gets the layout with
    // text. There the 36-pixel symbol and the 28-pixel text strip fill the 64-pixel canvas.
    if (!remainingSeconds) {
        VornSymbolIcon::paint(painter, QRectF(6, 6, side - 12, side - 12), symbol, colour);
    } else {
        // A tray has no room for a title: the seconds go under a smaller symbol.
        VornSymbolIcon::paint(painter, QRectF(14, 0, 36, 36), symbol, colour);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(26);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(0, 36, side, 28), Qt::AlignCenter,
                         QString::fromStdString(KeloQuickAccessRules::statusTitle(remainingSeconds)).trimmed());
    }
    painter.end();
    return QIcon(canvas);
}

QString MenuBarKeloController::toolTip() const
{
    return QString::fromStdString(KeloQuickAccessRules::statusTooltip(m_session.isUnlocked(),
                                                                      m_items.document().items.size(),
                                                                      m_settingsAndLinks.language()));
}

void MenuBarKeloController::render()
{
    if (!m_tray)
        return;
    // Every change of the document lands here: the tray (and the panel's host behind it) hears only of real changes.
    const IconState icon {m_session.isUnlocked(), m_context.clipboardBannerState().remainingSeconds()};
    // m_shownIcon starts empty and so differs from any state, which forces the first paint. Later
    // a tick from 12 to 11 seconds repaints, while an edited item title leaves the icon alone.
    if (icon != m_shownIcon) {
        m_tray->setIcon(statusIcon(icon.isUnlocked, icon.remainingSeconds));
        m_shownIcon = icon;
    }
    const QString tip = toolTip();
    if (tip != m_tray->toolTip())
        m_tray->setToolTip(tip);
}

void MenuBarKeloController::rebuildContextMenu()
{
    // Deletes the actions of the previous build, so a QAction pointer must not be kept across
    // rebuilds.
    m_menu->clear();
    const auto add = [this](std::string_view en, std::string_view tr, std::function<void()> action) {
        // Without the escaping, the "&" in "Generate Strong Password & Copy" would be taken as a
        // mnemonic marker and vanish from the label.
        QAction* item = m_menu->addAction(
            VornWidgetText::escapedMnemonic(QString::fromStdString(m_settingsAndLinks.t(en, tr))));
        connect(item, &QAction::triggered, this, std::move(action));
        return item;
    };
    add("Quick Search Spotlight (Shift+Ctrl+Alt+P)", "Hızlı Arama Spotlight (Shift+Ctrl+Alt+P)", [this] {
        if (m_onToggleQuickSearch)
            m_onToggleQuickSearch();
    });
    add("Generate Strong Password & Copy", "Güçlü Parola Üret & Kopyala", [this] { menuQuickGenerate(); });
    if (m_session.isUnlocked()) {
        m_menu->addSeparator();
        add("Lock Vault Now", "Kasayı Şimdi Kilitle",
            [this] { m_session.requestLock(std::string("menu bar action")); });
    }
    m_menu->addSeparator();
    add("Open VornKelo Studio", "VornKelo Stüdyoyu Aç", [this] {
        if (m_onOpenStudio)
            m_onOpenStudio();
    });
    // m_onQuit is read at the click, so a handler set after the menu was built still takes effect.
    QAction* quit = add("Quit VornKelo", "VornKelo'dan Çık", [this] {
        if (m_onQuit)
            m_onQuit();
        else
            QCoreApplication::quit();
    });
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
}

// Has no lock check, and its menu entry is present in both lock states.
void MenuBarKeloController::menuQuickGenerate()
{
    const std::string password =
        PasswordGenerator::generatePassword(KeloQuickAccessRules::quickGeneratorOptions(), *m_context.random());
    m_context.copySecret(password,
                                     m_settingsAndLinks.t("Generated Password", "Üretilen Parola"));
}

// With a 340x450 popover on a 1920x1080 screen at the origin, an icon at (1000, 0) of 24x24 gives
// (841, 28).
QPoint MenuBarKeloController::popoverTopLeft(const std::optional<QRect>& icon, QPoint pointer, const QRect& screen,
                                             QSize size)
{
    constexpr int gap = 4;
    QPoint topLeft;
    if (icon && icon->isValid() && !icon->isEmpty()) {
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1 in the positions
        // computed from it.
        const bool roomBelow = icon->bottom() + gap + size.height() <= screen.bottom();
        topLeft = QPoint(icon->center().x() - size.width() / 2,
                         roomBelow ? icon->bottom() + 1 + gap : icon->top() - gap - size.height());
    } else {
        topLeft = pointer;
    }
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow. A 300-pixel screen would give -40 for a 340-pixel popover; the bound becomes 0
    // and the left edge stays visible.
    const int x = std::clamp(topLeft.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    const int y = std::clamp(topLeft.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return {x, y};
}

MenuBarKeloPopoverView* MenuBarKeloController::popoverView() const
{
    return dynamic_cast<MenuBarKeloPopoverView*>(m_popover.content());
}

void MenuBarKeloController::togglePopover()
{
    if (isPopoverShown())
        closePopover();
    else
        showPopover();
}

void MenuBarKeloController::showPopover()
{
    if (isPopoverShown())
        return;
    std::optional<QRect> icon;
    if (m_tray && m_tray->geometry().isValid() && !m_tray->geometry().isEmpty())
        icon = m_tray->geometry();
    const QPoint pointer = QCursor::pos();
    // screenAt() returns null for a point on no screen, so the primary screen stands in; with no
    // screen at all, a rectangle of the popover's own size is used.
    QScreen* screen = QGuiApplication::screenAt(icon ? icon->center() : pointer);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), popoverSize);
    const QPoint topLeft = popoverTopLeft(icon, pointer, available, popoverSize);
    const auto close = [this] { closePopover(); };
    const auto makeView = [this, close] {
        auto* view = new MenuBarKeloPopoverView(m_context, m_session, m_items, m_settingsAndLinks,
                                                KeloQuickPanel::closingThen(this, close, m_onOpenStudio),
                                                KeloQuickPanel::closingThen(this, close, m_onToggleQuickSearch));
        return view;
    };
    // The panel's anchor is a rectangle whose bottom-left corner becomes the panel's.
    m_popover.show(false, QRect(topLeft, QSize(1, popoverSize.height())),
                   KeloQuickPanel::contentFactory(this, makeView));
    KeloQuickPanel::finishPanel(m_popover, QStringLiteral("VornKelo"), 12);
}

void MenuBarKeloController::closePopover()
{
    if (m_popover.isVisible())
        m_popover.hide();
}
