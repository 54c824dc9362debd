/*
 * Drives the studio window, its sheets and the tray through a long run of steps with text full of
 * control and direction-override characters, and fails wherever such a character shows raw. The
 * fixture fills a vault and some tool records with that text. After a step, expectSpelledOut()
 * sends a SurfaceWalk over the application's widgets, which reads their text properties and paints
 * visible ones onto a TextRecorder to catch text that exists only in a paint event. The steps
 * share one window and one vault, so their order matters: background key scans must end before the
 * test's own records go in.
 */
#include "kelo/app/app/KeloShellTestSupport.h"

#include <climits>
#include <fstream>
#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGraphicsEffect>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTextEdit>
#include <QUrl>

#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"
#include "kelo/app/views/kit/KeloStudioScreens.h"
#include "kelo/app/views/browse/VaultBrowseLookClampedText.h"
#include "kelo/app/views/browse/VaultBrowseLookWrappedText.h"
#include "kelo/app/views/browse/VaultItemDetailUIState.h"
#include "kelo/app/views/browse/VaultItemDetailView.h"
#include "kelo/app/views/browse/VaultItemListView.h"
#include "kelo/app/views/browse/VaultItemSearchField.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/studio/KeloSidebarView.h"
#include "kelo/app/views/studio/KeloUnlockedStudioView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
#include "kelo/app/views/studio/MainKeloStudioView.h"
#include "kelo/app/views/studio/RecoveryKeyUnlockSheet.h"
#include "kelo/app/views/tools/ImportExportSheetView.h"
#include "vornkit/desktop/design/VornToastBanner.h"

namespace {

// Outside text as a hostile source writes it: an override that turns what follows around, a terminal escape, a
// bell and a line break, at the start (an elided text keeps its start) and again further on. It holds no
// right-to-left letters, so no isolate the spelling-out helper adds around such text can show up as a finding.
std::string hostile(const std::string& word)
{
    // hostile("pw") gives U+202E, pw, ESC, [1m, BEL, a line feed, pw, U+202E and an exclamation
    // mark. The word stays readable on both sides of the line break, so a plain search for it
    // still matches. It adds no slash of its own, so the result can also serve as a single folder
    // or file name.
    return "\u202e" + word + "\x1b[1m\a\n" + word + "\u202e!";
}

// Characters that must never reach the screen raw: C0 and C1 controls, DEL, the bidirectional embeddings,
// overrides and isolates, and the line and paragraph separators. A text laid out over several lines (a note) may
// keep its line feeds and tabs.
bool isRaw(char32_t scalar, bool multiline)
{
    if (multiline && (scalar == U'\n' || scalar == U'\t')) {
        // Only the line feed and the tab are let through. A carriage return, 0x0D, still counts as
        // raw in a note.
        return false;
    }
    // The scalar is a whole code point, so these are Unicode ranges and not UTF-8 bytes: 0x1B
    // falls in the first, 0x202E in the third, while a letter such as U+00F6 lies outside all of
    // them and passes.
    return scalar < 0x20 || (scalar >= 0x7F && scalar <= 0x9F) || (scalar >= 0x202A && scalar <= 0x202E) ||
           (scalar >= 0x2066 && scalar <= 0x2069) || scalar == 0x2028 || scalar == 0x2029;
}

// A paint device that keeps every text drawn on it, so self-drawn widgets are checked by what they paint.
class TextRecorder final : public QPaintDevice {
public:
    // The engine keeps a reference to texts, which works because texts is declared before m_engine
    // and is therefore built first and destroyed last. Keep that order when adding members.
    explicit TextRecorder(QSize size) : m_size(size), m_engine(texts) {}

    // QPaintDevice declares this method const yet wants a pointer the painter can write through,
    // which is why m_engine is mutable.
    QPaintEngine* paintEngine() const override { return &m_engine; }

    // Holds one entry for each drawTextItem() call. A drawn string may arrive in several pieces,
    // which does no harm because the check looks at single characters.
    std::vector<QString> texts;

protected:
    // QPainter and the font code ask the device for its measures before drawing. The answers
    // describe a 32-bit surface of the widget's size at 96 dots per inch.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            // An inch is 25.4 mm and 96 pixels, so a pixel is 254/960 mm. The multiplication comes
            // first to keep the integer division exact enough: 960 pixels give 254 mm, and 1060
            // pixels give 280.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            // The number of colours of a 32-bit surface doesn't fit an int, so the largest int is
            // returned.
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt expects this ratio as a fixed-point number, so a ratio of 1 is the scale factor
            // itself and not 1.
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating what an engine lacks, so text
        // reaches drawTextItem() as text and isn't turned into another kind of drawing first.
        explicit Engine(std::vector<QString>& texts) : QPaintEngine(QPaintEngine::AllFeatures), m_texts(texts) {}
        // Must return true: if begin() fails, the painter never becomes active and no text is
        // recorded.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawRects(const QRectF*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawEllipse(const QRectF&) override {}
        // The only drawing call that leaves a trace. The shape and image calls around it are empty
        // on purpose, since only characters matter here.
        void drawTextItem(const QPointF&, const QTextItem& item) override { m_texts.push_back(item.text()); }
        Type type() const override { return QPaintEngine::User; }

    private:
        std::vector<QString>& m_texts;
    };

    QSize m_size;
    mutable Engine m_engine;
};

// A field the user types into: what it holds is the user's own text (a search field filled from a link is
// checked on its own).
bool isEditable(const QWidget* widget)
{
    // The three kinds are tested one by one because none of them derives from another. A read-only
    // field gives false, as its text comes from the program and has to be checked.
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return !plain->isReadOnly();
    }
    if (const auto* rich = qobject_cast<const QTextEdit*>(widget)) {
        return !rich->isReadOnly();
    }
    return false;
}

// Every place on screen where a text shows, walked over all widgets of the application.
class SurfaceWalk {
public:
    explicit SurfaceWalk(std::string step) : m_step(std::move(step)) {}

    // Works in three passes: let the menus fill, collect the editable widgets, then check the
    // rest. Each pass asks for allWidgets() anew, so widgets created while the menus fill are seen
    // by the later passes.
    void run()
    {
        // Menus fill themselves as they open.
        for (QWidget* widget : QApplication::allWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget)) {
                // The signal is emitted by hand, so the handlers that fill a menu run without the
                // menu opening on screen.
                emit menu->aboutToShow();
            }
        }
        VornQtTestSupport::settle();
        std::set<const QWidget*> typedInto;
        for (QWidget* widget : QApplication::allWidgets()) {
            if (isEditable(widget)) {
                typedInto.insert(widget);
                // The descendants go in too: a text edit paints its content on its viewport, a
                // child widget, and the painted check would otherwise report what the user typed.
                // The set is finished before walking starts because allWidgets() promises no
                // order, so a child may come before its parent.
                for (QWidget* inner : widget->findChildren<QWidget*>()) {
                    typedInto.insert(inner);
                }
            }
        }
        for (QWidget* widget : QApplication::allWidgets()) {
            if (!typedInto.contains(widget)) {
                walk(widget);
            }
        }
    }

    void check(const QString& text, const QString& where, bool multiline = false)
    {
        // Counts empty texts as well. The count shows that the walk looked at something, not that
        // it found text.
        ++m_texts;
        // toUcs4() joins surrogate pairs, so each step of the loop sees a full code point.
        for (const char32_t scalar : text.toUcs4()) {
            if (isRaw(scalar, multiline)) {
                // One raw character is enough, so a text is reported once however many it holds.
                // The set also merges equal reports, for instance when the same label is found
                // twice with the same place and text.
                m_failures.insert(where.toStdString() + ": " + text.toStdString());
                return;
            }
        }
    }

    [[nodiscard]] const std::set<std::string>& failures() const noexcept { return m_failures; }
    [[nodiscard]] int texts() const noexcept { return m_texts; }
    [[nodiscard]] const std::string& step() const noexcept { return m_step; }

private:
    static QString name(const QWidget* widget)
    {
        // typeid on the dereferenced pointer gives the dynamic C++ type, which names even widgets
        // that have no meta-object of their own. The spelling of that name depends on the
        // compiler.
        return QString::fromUtf8(typeid(*widget).name()) + QStringLiteral(" ") + widget->objectName();
    }

    void walkAction(QAction* action, const QString& where)
    {
        check(action->text(), where + QStringLiteral(" action"));
        // QAction derives its icon text and tooltip from the action's text when none is set, so a
        // raw character in the text can show up in these places as well.
        check(action->iconText(), where + QStringLiteral(" action icon text"));
        check(VornQtTestSupport::shownToolTip(action->toolTip()).text, where + QStringLiteral(" action tooltip"));
        check(action->statusTip(), where + QStringLiteral(" action status tip"));
        if (QMenu* menu = action->menu()) {
            // The title is enough here. The submenu is a widget itself, so run() reaches its own
            // actions separately.
            check(menu->title(), where + QStringLiteral(" submenu"));
        }
    }

    // A widget that lays its text out over several lines, whose name is that text.
    static bool showsLines(const QWidget* widget)
    {
        // Used for the accessible name alone: where the visible text may keep its line feeds, the
        // name that repeats it may keep them too. On other widgets a line feed in the name is a
        // finding.
        const auto* label = qobject_cast<const QLabel*>(widget);
        return (label != nullptr && label->wordWrap()) || qobject_cast<const QTextEdit*>(widget) != nullptr ||
               qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
    }

    void walk(QWidget* widget)
    {
        // Names the place in each report of this widget. Widgets that got here are not editable,
        // so the line edits and text edits handled below are read-only ones.
        const QString where = name(widget);
        check(widget->windowTitle(), where + QStringLiteral(" window title"));
        check(VornQtTestSupport::shownToolTip(widget->toolTip()).text, where + QStringLiteral(" tooltip"));
        check(widget->accessibleName(), where + QStringLiteral(" accessible name"), showsLines(widget));
        check(widget->accessibleDescription(), where + QStringLiteral(" accessible description"));
        check(widget->statusTip(), where + QStringLiteral(" status tip"));
        for (QAction* action : widget->actions()) {
            walkAction(action, where);
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            // A label without word wrap counts as a single line, so a line feed in it is reported.
            check(label->text(), where, label->wordWrap());
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            check(button->text(), where);
        }
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            check(line->text(), where);
            check(line->placeholderText(), where + QStringLiteral(" placeholder"));
        }
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            check(plain->toPlainText(), where, true);
        }
        if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            check(rich->toPlainText(), where, true);
        }
        if (auto* picker = qobject_cast<QComboBox*>(widget)) {
            for (int i = 0; i < picker->count(); ++i) {
                check(picker->itemText(i), where + QStringLiteral(" entry"));
                check(picker->itemData(i, Qt::ToolTipRole).toString(), where + QStringLiteral(" entry tooltip"));
            }
        }
        if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int i = 0; i < tabs->count(); ++i) {
                check(tabs->tabText(i), where + QStringLiteral(" tab"));
                check(VornQtTestSupport::shownToolTip(tabs->tabToolTip(i)).text, where + QStringLiteral(" tab tooltip"));
            }
        }
        if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            check(group->title(), where + QStringLiteral(" title"));
        }
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            check(menu->title(), where + QStringLiteral(" title"));
        }
        // A view may have no model yet, so this is tested before the dereference. Reading from the
        // model also covers rows scrolled out of sight, which the painted check can't see.
        if (auto* view = qobject_cast<QAbstractItemView*>(widget); view != nullptr && view->model() != nullptr) {
            const QAbstractItemModel& model = *view->model();
            for (int row = 0; row < model.rowCount(); ++row) {
                for (int column = 0; column < model.columnCount(); ++column) {
                    const QModelIndex index = model.index(row, column);
                    for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)}) {
                        // A role the model doesn't fill gives an invalid QVariant, which turns
                        // into an empty string and passes.
                        check(model.data(index, role).toString(), where + QStringLiteral(" row"));
                    }
                }
            }
        }
        // These draw their texts themselves and have no meta-object of their own: found by their C++ type.
        if (const auto* elided = dynamic_cast<const KeloElidedLabel*>(widget)) {
            check(elided->text(), where);
        }
        if (const auto* clamped = dynamic_cast<const VaultBrowseLook::ClampedText*>(widget)) {
            check(clamped->text(), where);
        }
        if (const auto* toast = dynamic_cast<const VornToastBanner*>(widget)) {
            check(toast->message(), where);
        }
        // What the widget itself paints, its children apart.
        if (widget->isVisible() && !widget->size().isEmpty()) {
            // With an effect switched on, Qt may draw the widget into a pixmap first, and the
            // recorder would get an image in place of text. The effect is switched off for the
            // rendering and switched on again only if it was on before.
            QGraphicsEffect* effect = widget->graphicsEffect();
            const bool effectOn = effect != nullptr && effect->isEnabled();
            if (effectOn) {
                effect->setEnabled(false);
            }
            TextRecorder recorder(widget->size());
            // The empty flags leave out DrawChildren, so only this widget paints. Its children get
            // their own turn in run(), and a finding is named after the widget that drew it.
            widget->render(&recorder, QPoint(), QRegion(), QWidget::RenderFlags());
            if (effectOn) {
                effect->setEnabled(true);
            }
            for (const QString& text : recorder.texts) {
                // Line feeds and tabs are allowed because a painted text doesn't tell whether it
                // belongs to a note. The stricter single-line rule is applied to the text
                // properties above.
                check(text, where + QStringLiteral(" painted"), true);
            }
        }
    }

    std::string m_step;
    std::set<std::string> m_failures;
    int m_texts = 0;
};

class KeloOutsideTextTest : public KeloShellFixture, public ::testing::WithParamInterface<VornLanguage> {
protected:
    // Walks every widget the application has and reports each raw character it shows.
    void expectSpelledOut(const std::string& step)
    {
        // Lets pending work finish first, so callers may change the state and call this at once,
        // as the trashed detail and rotate sheet steps do.
        VornQtTestSupport::settle();
        SurfaceWalk walk(step);
        walk.run();
        if (delegate != nullptr && delegate->menuBarController() != nullptr &&
            delegate->menuBarController()->trayIcon() != nullptr) {
            // QSystemTrayIcon is not a widget, so the walk over allWidgets() never meets it and
            // its tooltip is checked by hand.
            walk.check(delegate->menuBarController()->trayIcon()->toolTip(), QStringLiteral("tray icon tooltip"));
        }
        // Without this, a walk that looked at nothing would count as a pass.
        EXPECT_GT(walk.texts(), 0) << step;
        for (const std::string& failure : walk.failures()) {
            // ADD_FAILURE doesn't stop the test, so one run lists the findings of all steps it
            // reaches.
            ADD_FAILURE() << step << ": " << failure;
        }
        ++m_steps;
    }

    void shot(const char* name)
    {
        // Pictures are written only when this variable names a folder, so an ordinary run leaves
        // no files behind from here.
        const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
        if (dir == nullptr) {
            return;
        }
        VornQtTestSupport::settle();
        const std::string language = GetParam() == VornLanguage::tr ? "tr" : "en";
        std::filesystem::create_directories(dir);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isVisible() && !window->size().isEmpty()) {
                // The file name joins language, step and window class, such as
                // hostile-en-lock-QMainWindow.png for a plain QMainWindow. A later shot with the
                // same three parts overwrites the earlier one, which is what happens to the
                // repeated "qr" shots.
                const std::string file = std::string(dir) + "/hostile-" + language + "-" + name + "-" +
                                         window->metaObject()->className() + ".png";
                window->grab().save(QString::fromStdString(file));
            }
        }
    }

    // Returns the first visible descendant of the wanted type, or null if there is none. The root
    // itself is not looked at, and hidden pages of the same type are passed over.
    template <typename T>
    T* visible(QWidget* root)
    {
        // Several of the studio's widgets have no meta-object of their own: found by their C++ type.
        for (QWidget* child : root->findChildren<QWidget*>()) {
            if (auto* found = dynamic_cast<T*>(child); found != nullptr && child->isVisible()) {
                return found;
            }
        }
        return nullptr;
    }

    // Builds an item of the given kind with the shared fields filled alike and the kind's own
    // fields added by the switch. Title, notes, tags, custom fields, history and attachment are
    // set for every kind, so each detail and editor has outside text to show.
    VaultItem hostileItem(VaultItemKind kind, const std::string& name)
    {
        VaultItem item;
        item.id = VornUUID::random();
        item.kind = kind;
        item.title = hostile(name);
        item.username = hostile("user");
        item.password = hostile("pw");
        item.url = "https://ex.example/" + hostile("path");
        item.notes = hostile("note");
        item.tags = {hostile("tag"), "plain"};
        // Two custom fields that differ in their last flag, so both ways of showing such a field
        // are met.
        item.customFields.push_back(CustomSecretField{VornUUID::random(), hostile("label"), hostile("value"), false});
        item.customFields.push_back(CustomSecretField{VornUUID::random(), hostile("hidden"), hostile("secret"), true});
        item.isFavorite = true;
        item.passwordHistory.push_back(PasswordHistoryEntry{
            VornUUID::random(), hostile("old"), std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())});
        switch (kind) {
        case VaultItemKind::login:
            // The characters are percent-encoded here: %E2%80%AE is U+202E, %1B is ESC, %07 is BEL
            // and %0A is a line feed. They turn raw only when the address is decoded, so this
            // covers text that changes after it was stored. Both the label and the issuer
            // parameter carry them.
            item.totpURI = "otpauth://totp/%E2%80%AEIssuer%1B%07%0A:ada?secret=JBFHX9CSUMMI2IFV&issuer=%E2%80%AEIssuer%1B%07%0A";
            break;
        case VaultItemKind::envSecret:
            // Again one entry with the flag off and one with it on. The second has an empty
            // comment, so a missing comment is covered too.
            item.envEntries.push_back(EnvEntry{VornUUID::random(), hostile("KEY"), hostile("plain value"), false, hostile("comment")});
            item.envEntries.push_back(EnvEntry{VornUUID::random(), hostile("TOKEN"), hostile("secret"), true, ""});
            break;
        case VaultItemKind::sshKey:
            item.ssh.edit().keyType = hostile("ed25519");
            item.ssh.edit().fingerprint = hostile("SHA256:abc");
            // The key starts in the usual form of type and data, and the raw characters sit in the
            // trailing comment, the free-text part of a public key line.
            item.ssh.edit().publicKey = "ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAI " + hostile("comment");
            item.ssh.edit().privateKey = hostile("private");
            break;
        case VaultItemKind::database:
            item.database.edit().host = hostile("db.example");
            item.database.edit().name = hostile("db");
            item.database.edit().engine = hostile("postgres");
            break;
        case VaultItemKind::paymentCard:
            item.card.edit().number = hostile("4111");
            item.card.edit().expiry = hostile("01/20");
            item.card.edit().holder = hostile("Ada");
            item.card.edit().cvv = "123";
            break;
        case VaultItemKind::passkey:
            item.passkey.edit().rpID = hostile("rp.example");
            item.passkey.edit().credentialID = hostile("cred");
            break;
        // These kinds have no fields of their own here. They are listed by name and not caught by
        // a default, which lets a compiler warn when a new kind is missing from the switch.
        case VaultItemKind::apiToken:
        case VaultItemKind::secureNote:
            break;
        }
        const std::string bytes = hostile("attachment");
        item.attachments.push_back(VaultAttachment::create(
            VornUUID::random(), hostile("file") + ".txt", "text/plain", std::nullopt, std::nullopt,
            std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
            std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now())));
        return item;
    }

    // Counts the calls of expectSpelledOut(); the end of the test uses it to make sure the loops
    // really ran.
    int m_steps = 0;
};

// Every outside text (vault and file names, every field of every kind of item, a search link's query, an
// imported file's name, other programs' keys and output) shows with its controls and overrides spelled out, on
// every screen, sheet, menu, pop-over and toast of the studio and the tray.
TEST_P(KeloOutsideTextTest, EverySurfaceSpellsOutOutsideText)
{
    screens = keloStudioScreens();
    VornKeloAppDelegate& app = makeDelegate();
    app.applicationDidFinishLaunching();
    vm().settingsAndLinks().setLanguage(GetParam());

    const std::filesystem::path folder = vaultFolder / hostile("Folder");
    std::filesystem::create_directories(folder);
    // hostile() ends with an override, so the tail after it would be drawn backwards if shown raw:
    // gpj.exe.vornvault would read as tluavnrov.exe.jpg and look like a picture.
    const std::filesystem::path vault = folder / (hostile("inv") + "gpj.exe.vornvault");
    vm().vaultFiles().switchVaultFile(vault);
    // Creating and unlocking each scan ~/.ssh in the background; the keys set below must land after both scans.
    int scans = 0;
    // Connected before the vault is created, so the first scan can't be missed. The lambda holds
    // scans by reference, so the counter has to live as long as signals can arrive.
    QObject::connect(&vm().tools(), &KeloStudioTools::localSSHKeysChanged, &vm().tools(), [&] { ++scans; });
    vm().session().createNewVault(hostile("Team"), "correct horse", false, std::nullopt);
    // Also ends on an error message, so a failed creation stops at the assertion below without
    // waiting for the time limit.
    ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked() || vm().session().lockErrorMessage(); }));
    ASSERT_TRUE(vm().session().isUnlocked());
    std::vector<VaultItem> items;
    // The order of allCases decides what items[0], items[1], items[4] and items[6] mean in the
    // records further down. Changing that order changes which item each finding gets.
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        items.push_back(hostileItem(kind, std::string(VaultItemKinds::symbolName(kind))));
        vm().items().upsertItem(items.back());
    }
    // Kept out of items, so the loops over details and editors don't touch it. Its detail is
    // checked on the trash page.
    VaultItem trashed = hostileItem(VaultItemKind::login, "trashed");
    vm().items().upsertItem(trashed);
    vm().items().moveToTrash(trashed);
    vm().persistenceCoordinator().waitForIdle();

    QMainWindow* window = app.studioWindowController()->window();
    ASSERT_NE(window, nullptr);
    window->resize(1060, 680);
    // The window has to be shown: visible() ignores hidden widgets, and the walk paints only
    // visible ones.
    window->show();

    // Locked: the lock screen, its vault menu and the recovery sheet.
    vm().session().lockVault(std::string("test"));
    VornQtTestSupport::settle();
    auto* studio = visible<MainKeloStudioView>(window);
    ASSERT_NE(studio, nullptr);
    expectSpelledOut("lock screen");
    shot("lock");
    studio->lockScreen()->openRecoverySheet();
    expectSpelledOut("recovery sheet");
    shot("recovery");
    // The sheet is closed so that the next opening shows it in its other state, without a recovery
    // keyslot.
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        dialog->reject();
    }
    VornQtTestSupport::settle();
    // Without a recovery keyslot the sheet names the vault file instead.
    vm().session().unlockMethods().setHasRecoveryKeyslot(false);
    studio->lockScreen()->openRecoverySheet();
    expectSpelledOut("recovery sheet without a keyslot");
    shot("recovery-without-keyslot");
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        dialog->reject();
    }
    VornQtTestSupport::settle();

    vm().session().unlockVault("correct horse");
    // Waits for the attempt to end, whether it worked or not; the next line tells the two apart.
    ASSERT_TRUE(waitUntil([&] { return !vm().session().isUnlocking(); }));
    ASSERT_TRUE(vm().session().isUnlocked());
    // Two scans are due, one from creating and one from unlocking. Events are processed inside the
    // condition because the signal that raises the counter may still be waiting in the queue.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return scans >= 2 && !vm().tools().isScanningDidezoriro();
    }));
    VornQtTestSupport::settle();

    // Other programs' records: local and agent keys, a runner's output, an audit of every kind.
    // The SSH page scans ~/.ssh and the agent each time it shows: the hostile keys go in after that scan.
    const auto showSSHPage = [&] {
        // The counter goes on rising through the test, so the wait compares with its value at this
        // call and not with a fixed number.
        const int before = scans;
        vm().items().setDestination(KeloSidebarDestination::sshAndEnv());
        VornQtTestSupport::settle();
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return scans > before;
        }));
        LocalSSHKeyFile key;
        key.name = hostile("id_ed25519");
        key.publicKeyURL = folder / "id.pub";
        key.keyType = hostile("ssh-ed25519");
        key.fingerprint = hostile("SHA256:def");
        key.comment = hostile("laptop");
        // Replaces whatever the scan found on the machine, so the page shows the same single key
        // wherever the test runs.
        vm().tools().setLocalSSHKeys({key});
        SSHAgentIdentity identity;
        identity.bitLength = 256;
        identity.fingerprint = hostile("SHA256:ghi");
        identity.comment = hostile("agent");
        identity.keyType = hostile("ED25519");
        vm().tools().setAgentIdentities({identity});
        VornQtTestSupport::settle();
    };
    vm().tools().setEnvRunnerItemID(items[1].id);
    vm().tools().setEnvRunnerOutput(hostile("output"));
    // The report is put together by hand, with at least one entry in each list it fills, so the
    // audit page has findings to show without depending on what a real audit would report.
    VaultDidezoriroReport report;
    report.totalItems = static_cast<std::int64_t>(items.size());
    report.healthScore = 40;
    WeakPasswordFinding weak;
    weak.item = items[0];
    weak.strength.level = PasswordStrengthLevel::weak;
    report.weakItems.push_back(weak);
    report.reusedGroups.push_back(ReusedPasswordGroup{"group", {items[0], items[4]}});
    report.staleItems.push_back(items[4]);
    report.missing2FAItems.push_back(items[0]);
    // hostileItem() writes an expiry only for paymentCard, so this finding carries outside text
    // only as long as that kind is at index 6 of allCases.
    report.expiringCards.push_back(ExpiringCardFinding{items[6], true, items[6].card->expiry});
    report.exposedEnvFiles.push_back(ExposedEnvFileFinding::make(folder / ".env", hostile("~/project/.env"), 2,
                                                                 {hostile("SECRET_KEY")}, std::nullopt));
    // Both summaries are filled because the test runs once in each language.
    report.summaryEN = hostile("summary");
    report.summaryTR = hostile("özet");
    vm().tools().setDidezoriroReport(report);

    // Every page of the sidebar; on the lists, every item's detail and its QR pop-overs.
    std::vector<KeloSidebarDestination> destinations = {
        KeloSidebarDestination::allItems(),   KeloSidebarDestination::favorites(), KeloSidebarDestination::trash(),
        KeloSidebarDestination::didezoriro(), KeloSidebarDestination::generator(), KeloSidebarDestination::sshAndEnv(),
        KeloSidebarDestination::settings()};
    for (const VaultItemKind kind : VaultItemKinds::allCases) {
        destinations.push_back(KeloSidebarDestination::category(kind));
    }
    for (const KeloSidebarDestination& destination : destinations) {
        if (destination == KeloSidebarDestination::sshAndEnv()) {
            showSSHPage();
        }
        vm().items().setDestination(destination);
        VornQtTestSupport::settle();
        // If a fresh audit had replaced the report, its texts would no longer be the ones set
        // above and the pages could pass without showing them. Comparing the summary catches that.
        ASSERT_EQ(vm().tools().didezoriroReport()->summaryEN, report.summaryEN);
        expectSpelledOut("page " + std::to_string(static_cast<int>(destination.kindOfPage())) + "." + std::to_string(static_cast<int>(destination.categoryKind())));
    }
    shot("settings");
    vm().items().setDestination(KeloSidebarDestination::settings());
    VornQtTestSupport::settle();
    showSSHPage();
    // Exactly one key and one identity were set by showSSHPage(). Any other count means that a
    // scan has replaced the lists since.
    ASSERT_EQ(vm().tools().localSSHKeys().size(), 1U);
    ASSERT_EQ(vm().tools().agentIdentities().size(), 1U);
    shot("ssh-and-env");
    vm().items().setDestination(KeloSidebarDestination::didezoriro());
    shot("audit");

    vm().items().setDestination(KeloSidebarDestination::allItems());
    for (const VaultItem& item : items) {
        vm().items().setSelectedItemID(item.id);
        VornQtTestSupport::settle();
        // The first look is taken before anything is revealed. The second, further down, covers
        // the texts that appear only once the secrets are open.
        expectSpelledOut("detail of " + std::string(VaultItemKinds::symbolName(item.kind)));
        if (item.kind == VaultItemKind::login) {
            shot("detail-login");
        }
        auto* detail = visible<VaultItemDetailView>(window);
        ASSERT_NE(detail, nullptr);
        // Every secret revealed and the password history open.
        VaultItemDetailUIState& state = detail->uiState();
        // All the switches are set for each item, whatever its kind, so no table of kinds and
        // secrets has to be kept in step here.
        state.setRevealSecret(true);
        state.setRevealEnvValues(true);
        state.setRevealSSHPrivateKey(true);
        state.setRevealCardCVV(true);
        state.setShowHistory(true);
        VornQtTestSupport::settle();
        expectSpelledOut("revealed detail of " + std::string(VaultItemKinds::symbolName(item.kind)));
        // Puts the view back before the QR steps, so these start without the revealed texts.
        state.reset();
        // The list holds pointers to member functions, so the loop body can open and close each
        // pop-over with the same setter.
        for (const auto open : {&VaultItemDetailUIState::setShowURLQR, &VaultItemDetailUIState::setShowTOTPQR,
                                &VaultItemDetailUIState::setShowSSHQR}) {
            (detail->uiState().*open)(true);
            VornQtTestSupport::settle();
            // An item without the matching data may open no pop-over, so null is accepted and the
            // step is left out.
            if (detail->qrPopover() != nullptr) {
                expectSpelledOut("QR pop-over of " + std::string(VaultItemKinds::symbolName(item.kind)));
                shot("qr");
            }
            (detail->uiState().*open)(false);
        }
    }
    vm().items().setDestination(KeloSidebarDestination::trash());
    vm().items().setSelectedItemID(trashed.id);
    expectSpelledOut("trashed detail");

    // The editor sheet for every item, and for a new one.
    for (const VaultItem& item : items) {
        vm().editorSheet().beginEditItem(item);
        VornQtTestSupport::settle();
        expectSpelledOut("editor of " + std::string(VaultItemKinds::symbolName(item.kind)));
        if (studio->itemEditorSheet() != nullptr) {
            studio->itemEditorSheet()->reject();
        }
        VornQtTestSupport::settle();
    }

    // Import and export, with a .env file whose folder and name are hostile; then the rotate sheet.
    const std::filesystem::path envFolder = folder / hostile("project");
    std::filesystem::create_directories(envFolder);
    const std::filesystem::path envFile = envFolder / (".env." + hostile("prod"));
    // The stream is a temporary that is destroyed at the end of this statement, so the file is
    // written and closed before the import reads it.
    std::ofstream(envFile) << "API_TOKEN=abc\n";
    vm().vaultFiles().setShowImportExportSheet(true);
    VornQtTestSupport::settle();
    auto* sheet = dynamic_cast<ImportExportSheetView*>(studio->importExportSheet());
    ASSERT_NE(sheet, nullptr);
    // Set before importDotEnv() starts, so the chosen path is in place when the import asks for a
    // file.
    dialogs->nextOpen = envFile;
    sheet->importDotEnv();
    // The message with the file's name can only be checked after the import has ended, so the test
    // waits until the sheet is no longer busy.
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !sheet->isBusy();
    }));
    expectSpelledOut("import sheet after a .env import");
    shot("import");
    // The cast calls reject() through QDialog, where it is a public slot.
    static_cast<QDialog*>(sheet)->reject();
    VornQtTestSupport::settle();
    vm().session().setShowRotatePasswordSheet(true);
    expectSpelledOut("rotate sheet");
    vm().session().setShowRotatePasswordSheet(false);

    // A copy: its toast and the clipboard banner.
    vm().items().setDestination(KeloSidebarDestination::allItems());
    // The title is passed as the label of the copy, so outside text travels along with the copied
    // secret.
    vm().context().copyItemSecret(items[0], items[0].title);
    expectSpelledOut("toast and clipboard banner");
    shot("toast");

    // The tray: its panel with a search, its menu, its tooltip; then quick search.
    app.menuBarController()->showPopover();
    // Every item's user name contains this word, so the query itself is harmless while the results
    // can show outside text.
    app.menuBarController()->popoverView()->searchField()->setText(QStringLiteral("user"));
    app.menuBarController()->rebuildContextMenu();
    expectSpelledOut("tray panel and menu");
    shot("tray");
    // Closed before quick search opens, so the next step looks at quick search without the tray
    // panel in front.
    app.menuBarController()->closePopover();
    app.toggleQuickSearch();
    ASSERT_TRUE(app.quickSearchController()->isVisible());
    app.quickSearchController()->view()->setQuery(QStringLiteral("user"));
    expectSpelledOut("quick search");
    shot("quick-search");
    app.quickSearchController()->hide();

    // A search link whose query is hostile: the search field and the empty list's text show it spelled out.
    const QByteArray query = QUrl::toPercentEncoding(QString::fromStdString(hostile("nothing")));
    // The query is percent-encoded to make a valid link, with ESC as %1B and a line feed as %0A,
    // and is plain ASCII by then, so fromLatin1() loses nothing.
    app.openURLs({QStringLiteral("vornkelo://search?q=") + QString::fromLatin1(query)});
    VornQtTestSupport::settle();
    expectSpelledOut("search link");
    shot("search-link");
    auto* list = visible<VaultItemListView>(window);
    ASSERT_NE(list, nullptr);
    // run() leaves out editable fields, so the search field needs a check of its own. This walk is
    // never run; it serves only for its check() and its list of failures.
    SurfaceWalk field("search field");
    field.check(list->searchField()->text(), QStringLiteral("search field"));
    EXPECT_TRUE(field.failures().empty()) << list->searchField()->text().toStdString();
    // An empty field would pass the check above without proving anything, so the query must have
    // arrived in some form.
    EXPECT_FALSE(list->searchField()->text().isEmpty());

    // Guards against loops that ran over empty lists. With the eight kinds named in hostileItem(),
    // the lock and recovery steps give 3, the pages 7 + 8 = 15 and the two looks at each detail
    // 16, which makes 34 before the editors start.
    EXPECT_GT(m_steps, 30);
}

// Runs the whole test once per language. The lambda supplies the last part of the test name, so a
// failure is listed under English or Turkish and not under an index.
INSTANTIATE_TEST_SUITE_P(Languages, KeloOutsideTextTest,
                         ::testing::Values(VornLanguage::en, VornLanguage::tr),
                         [](const auto& info) { return info.param == VornLanguage::tr ? "Turkish" : "English"; });

} // namespace
