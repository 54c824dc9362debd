/*
 * Builds the studio window on demand, keeps its title in step with unsaved changes and language,
 * and remembers its placement. ensureWindow creates the window and applies the saved frame if
 * usableSavedFrame accepts it, or else centres a default one. From then on eventFilter watches the
 * window: moves and resizes start a timer that ends in saveFrame, while hiding saves at once. The
 * window stays owned by the controller until the controller is destroyed.
 */
#include "kelo/app/app/KeloStudioWindowController.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

#include "kelo/app/app/KeloStudioRootView.h"
#include "kelo/app/viewmodels/KeloStudioDiskChanges.h"
#include "kelo/app/viewmodels/KeloStudioViewModel.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/desktop/menu/VornAppKitLauncher.h"
#include "vornkit/files/VornPrivateFile.h"
#include "vornkit/language/VornText.h"

KeloStudioWindowController::KeloStudioWindowController(KeloStudioViewModel& viewModel, KeloStudioScreens screens,
                                                       QObject* parent)
    : QObject(parent)
    , m_viewModel(viewModel)
    , m_screens(std::move(screens))
{
    m_saveTimer.setSingleShot(true);
    // Each further move or resize restarts the wait, so a drag is written 400 ms after its last
    // event.
    m_saveTimer.setInterval(400);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { saveFrame(); });
}

KeloStudioWindowController::~KeloStudioWindowController()
{
    // The timer is declared after the window and so is destroyed before it. Removing the filter
    // first keeps events sent during the window's teardown from reaching eventFilter and that
    // timer.
    m_saveTimer.stop();
    if (m_window)
        m_window->removeEventFilter(this);
}

std::optional<QRect> KeloStudioWindowController::savedFrame()
{
    const std::optional<nlohmann::json> value = VornUserDefaults::standard().value(frameDefaultsKey);
    if (!value || !value->is_object())
        return std::nullopt;
    // Reads one whole number, or nothing if it is absent, of another type or out of range; a
    // single bad field discards the whole frame. The bounds keep later sums such as x plus width
    // far from integer overflow.
    const auto number = [&](const char* key) -> std::optional<int> {
        const auto found = value->find(key);
        if (found == value->end() || !found->is_number_integer())
            return std::nullopt;
        const auto n = found->get<std::int64_t>();
        if (n < -100000 || n > 100000)
            return std::nullopt;
        return static_cast<int>(n);
    };
    const auto x = number("x"), y = number("y"), w = number("width"), h = number("height");
    if (!x || !y || !w || !h)
        return std::nullopt;
    return QRect(*x, *y, *w, *h);
}

std::optional<QRect> KeloStudioWindowController::usableSavedFrame(const std::optional<QRect>& saved,
                                                                  const QList<QRect>& screens)
{
    if (!saved || saved->width() < minimumSize.width() || saved->height() < minimumSize.height())
        return std::nullopt;
    for (const QRect& screen : screens) {
        // Enough of the window on a screen to grab its header bar.
        const QRect overlap = screen.intersected(*saved);
        // One screen has to show this much by itself; parts on two screens are not added up. On a
        // 1920-wide screen at 0, a frame starting at x 1850 shows 70 pixels and is refused, while
        // one at 1800 shows 120 and passes if 60 pixels of height are visible too.
        if (overlap.width() >= 100 && overlap.height() >= 60)
            return saved;
    }
    return std::nullopt;
}

QMainWindow& KeloStudioWindowController::ensureWindow()
{
    if (m_window)
        return *m_window;
    auto* window = new QMainWindow();
    window->setObjectName(QStringLiteral("KeloStudioWindow"));
    // With `this` as context, both connections end with the controller. A signal arriving before
    // m_window is set does nothing, as refreshTitle checks for the window.
    connect(&m_viewModel.session().diskChanges(), &KeloStudioDiskChanges::unsavedChangeChanged, this, [this] { refreshTitle(); });
    connect(&m_viewModel.settingsAndLinks(), &KeloStudioSettingsAndLinks::languageChanged, this,
            [this] { refreshTitle(); });
    window->setWindowTitle(titleFor(m_viewModel.session().diskChanges().holdsUnsavedChange(),
                                    m_viewModel.settingsAndLinks().language()));
    // Closing must only hide the window; deletion on close would leave m_window pointing at a
    // destroyed object.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->setMinimumSize(minimumSize);
    if (VornAppMenuController* menus = VornAppKitLauncher::menuController())
        menus->installInto(window->menuBar());
    // The screens are copied rather than moved, so m_screens stays filled.
    window->setCentralWidget(makeKeloStudioRootView(m_viewModel, m_screens, window));

    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    if (const auto saved = usableSavedFrame(savedFrame(), screens)) {
        window->setGeometry(*saved);
    } else {
        QRect available = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                           : QRect(QPoint(0, 0), defaultSize);
        // A screen smaller than the default still gets the whole window on it, down to the minimum size.
        const QSize size(std::max(minimumSize.width(), std::min(defaultSize.width(), available.width())),
                         std::max(minimumSize.height(), std::min(defaultSize.height(), available.height())));
        // A 1366 by 728 work area gives a 1280 by 728 window; a 1024 by 600 one gives the 1060 by
        // 680 minimum, which overhangs the screen.
        QRect frame(QPoint(0, 0), size);
        frame.moveCenter(available.center());
        window->setGeometry(frame);
    }
    // Installed after the geometry is set, so the initial placement is not taken for a move by the
    // user.
    window->installEventFilter(this);
    m_window.reset(window);
    return *window;
}

void KeloStudioWindowController::show()
{
    QMainWindow& window = ensureWindow();
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    if (window.isMinimized())
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

bool KeloStudioWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (m_window && watched == m_window.get()) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
            // Geometry changes made while the window is hidden are not the user's and start no
            // save.
            if (m_window->isVisible())
                m_saveTimer.start();
            break;
        case QEvent::Hide:
            // A hidden window may not be shown again in this run, so the frame is saved now, and
            // the pending timer is dropped as it would only repeat the work.
            m_saveTimer.stop();
            saveFrame();
            break;
        default:
            break;
        }
    }
    // The filter only observes: the base class returns false, so the window still handles the
    // event itself.
    return QObject::eventFilter(watched, event);
}

QString KeloStudioWindowController::titleFor(bool holdsUnsavedChange, VornLanguage language)
{
    QString title = QString::fromUtf8(windowTitle);
    if (holdsUnsavedChange) {
        title += QString::fromStdString(
            " — " + vornText("Changes Not Saved to Disk", "Değişiklikler Diske Kaydedilmedi", language));
    }
    return title;
}

void KeloStudioWindowController::refreshTitle()
{
    if (m_window) {
        m_window->setWindowTitle(
            titleFor(m_viewModel.session().diskChanges().holdsUnsavedChange(), m_viewModel.settingsAndLinks().language()));
    }
}

void KeloStudioWindowController::saveFrame()
{
    // In these states the geometry is not the size the user chose for the normal window, so the
    // last normal frame stays stored.
    if (!m_window || m_window->isMinimized() || m_window->isMaximized() || m_window->isFullScreen())
        return;
    const QRect frame = m_window->geometry();
    // Avoids rewriting the defaults for an unchanged frame. With nothing valid stored the
    // comparison is false, so the first frame is written.
    if (frame == savedFrame())
        return;
    try {
        VornUserDefaults::standard().setValue(
            frameDefaultsKey,
            {{"x", frame.x()}, {"y", frame.y()}, {"width", frame.width()}, {"height", frame.height()}});
    } catch (const VornPrivateFile::FileError&) {
        // The frame is a convenience; a read-only config folder only costs the next run its placement.
    }
}
