// Every screen of the application, as it paints itself, in English and in Turkish: a text the Turkish screen
// paints exactly as the English one does is a text left untranslated, unless it is the item's own data or one of
// the few words that are the same in both languages. The texts are taken from the painting itself, so a new
// widget, a custom-drawn label or a tooltip-less button is covered without being named here.
#include "KeloShellTestSupport.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTextItem>

#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/views/tools/KeloSettingsConfirmationSheet.h"
#include "kelo/app/views/tools/KeloSettingsView.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "kelo/core/models/VaultDocument.h"
#include "kelo/core/services/VaultDemoFactory.h"
#include "vornkit/desktop/design/VornGlassButton.h"

namespace {

// Keeps the text of every text item painted on it and draws nothing.
class TextKeepingEngine final : public QPaintEngine {
public:
    TextKeepingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Shapes and pictures are not kept; the base engine's versions of these call each other.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF&, const QTextItem& item) override
    {
        const QString text = item.text().trimmed();
        if (!text.isEmpty())
            texts.insert(text);
    }
    [[nodiscard]] Type type() const override { return QPaintEngine::User; }

    std::set<QString> texts;
};

class TextKeepingDevice final : public QPaintDevice {
public:
    explicit TextKeepingDevice(QSize size) : m_size(size) {}
    ~TextKeepingDevice() override = default;

    [[nodiscard]] QPaintEngine* paintEngine() const override { return &m_engine; }
    [[nodiscard]] const std::set<QString>& texts() const { return m_engine.texts; }

protected:
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return 0x7fffffff;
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
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable TextKeepingEngine m_engine;
};

// The texts a widget and everything shown inside it paint.
std::set<QString> paintedTexts(QWidget& widget)
{
    VornQtTestSupport::settle();
    TextKeepingDevice device(widget.size());
    widget.render(&device);
    std::set<QString> texts = device.texts();
    // Tooltips are shown text too, painted only on hovering.
    for (QWidget* child : widget.findChildren<QWidget*>()) {
        if (child->isVisibleTo(&widget) && !child->toolTip().isEmpty())
            texts.insert(child->toolTip());
    }
    return texts;
}

// The same in every language: names, abbreviations, shortcuts, log levels and the technical headings that stay
// as the protocols name them.
const std::set<QString>& sameInEveryLanguage()
{
    static const std::set<QString> words = {
        QStringLiteral("VornKelo"), QStringLiteral("VornKelo Spotlight"), QStringLiteral("CVV"),
        QStringLiteral("ESC"), QStringLiteral("TOTP"), QStringLiteral("2FA"), QStringLiteral("SSH"),
        QStringLiteral(".env"), QStringLiteral("AES-256-GCM"), QStringLiteral("PBKDF2"),
        QStringLiteral("Didezoriro Security Health"), QStringLiteral("⬢  Didezoriro Security Health"),
        QStringLiteral("100% OFFLINE"), QStringLiteral("/ 100"), QStringLiteral("Spotlight"),
        QStringLiteral("ssh-agent"), QStringLiteral("Spotlight Shift+Ctrl+Alt+P"),
        QStringLiteral("Shift+Ctrl+Alt+P Spotlight"), QStringLiteral("a–z"), QStringLiteral("A–Z"),
        QStringLiteral("INFO"), QStringLiteral("INFO+"), QStringLiteral("WARN+"), QStringLiteral("ERROR"),
        QStringLiteral("FIDO2 / WebAuthn Passkey"), QStringLiteral("Ed25519 (Modern, Recommended)"),
        // Environment tags and the connection and key headings are the same in every language by design.
        QStringLiteral("PERSONAL"), QStringLiteral("DEV"), QStringLiteral("STAGING"), QStringLiteral("PROD"),
        QStringLiteral("Connection"),
    };
    return words;
}

// Words the program shows in English whatever the interface language, each on the one screen that shows it: the
// quick-search rows' "User" button and their three copy tooltips. Each must still be painted there, so the list
// names exactly what stays English and nothing else.
const std::map<std::string, std::set<QString>>& englishInEveryLanguage()
{
    static const std::map<std::string, std::set<QString>> texts = {
        {"quick search, unlocked",
         {QStringLiteral("User"), QStringLiteral("Copy 2FA TOTP (Alt+↩)"), QStringLiteral("Copy Username (Shift+↩)"),
          QStringLiteral("Copy Secret Concealed (↩)")}},
    };
    return texts;
}

// A text as a user reads it: a tooltip's markup, its entities and the break chances put into long words gone.
QString asRead(QString text)
{
    if (text.startsWith(u'<')) {
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        text.remove(tags);
        text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
        text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    }
    text.remove(QChar(0x200B));
    return text.trimmed();
}

// Every run of white space (and an escaped line break) as one blank, so a wrapped line is found in its text.
QString asPlainWords(QString text)
{
    text.replace(QStringLiteral("\\n"), QStringLiteral(" "));
    return text.simplified();
}

// Texts that are values, not words of the program: tags, commands, addresses, versions, file names.
bool isValueLike(const QString& text)
{
    static const QRegularExpression value(QStringLiteral(
        R"(^(#\S+|vornkelo .*|\S+@\S+.*|v?\d+(\.\d+)+.*|\S+\.(vornvault|log)|\[\w+\]|Build.*|SHA256:.*|SSH Keypair \(.*|Created encrypted vault.*)$)"));
    return value.match(text).hasMatch();
}

// True when the text holds no letter: numbers, codes, bullets and separators.
bool holdsNoLetter(const QString& text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

class KeloTurkishLeftoversTest : public KeloShellFixture {
protected:
    using Screens = std::map<std::string, std::set<QString>>;

    // Walks every screen in the language: the studio's pages (each kind's item), the settings' two tabs, the
    // quick-search panel, the tray's popover and menu, unlocked and locked.
    Screens walk(VornLanguage language)
    {
        Screens screens;
        vm().settingsAndLinks().setLanguage(language);
        VornQtTestSupport::settle();
        QMainWindow& window = *delegate->studioWindowController()->window();
        const auto page = [&](const std::string& name, KeloSidebarDestination destination) {
            vm().items().setDestination(destination);
            if (!destination.isToolPage() && !vm().items().filteredItems().empty())
                vm().items().setSelectedItemID(vm().items().filteredItems().front().id);
            screens[name] = paintedTexts(window);
        };
        page("all items", KeloSidebarDestination::allItems());
        for (const VaultItemKind kind : VaultItemKinds::allCases)
            page(std::string("kind ") + std::string(rawValue(kind)), KeloSidebarDestination::category(kind));
        page("favourites", KeloSidebarDestination::favorites());
        page("trash", KeloSidebarDestination::trash());
        page("didezoriro", KeloSidebarDestination::didezoriro());
        page("generator", KeloSidebarDestination::generator());
        page("ssh and env", KeloSidebarDestination::sshAndEnv());
        page("settings", KeloSidebarDestination::settings());
        for (QWidget* child : window.findChildren<QWidget*>()) {
            if (auto* settings = dynamic_cast<KeloSettingsView*>(child)) {
                settings->tabPicker()->segment(1)->click();
                screens["settings, version and logs"] = paintedTexts(window);
                settings->tabPicker()->segment(0)->click();
                break;
            }
        }
        vm().items().setDestination(KeloSidebarDestination::allItems());

        const auto panels = [&](const std::string& state) {
            delegate->toggleQuickSearch();
            QuickSearchHUDView* search = delegate->quickSearchController()->view();
            EXPECT_NE(search, nullptr);
            if (search != nullptr)
                screens["quick search, " + state] = paintedTexts(*search);
            delegate->toggleQuickSearch();
            MenuBarKeloController& tray = *delegate->menuBarController();
            tray.showPopover();
            EXPECT_NE(tray.popoverView(), nullptr);
            if (tray.popoverView() != nullptr)
                screens["tray popover, " + state] = paintedTexts(*tray.popoverView());
            tray.closePopover();
            std::set<QString>& menu = screens["tray menu, " + state];
            for (QAction* action : tray.contextMenu()->actions())
                if (!action->isSeparator())
                    menu.insert(action->text());
        };
        panels("unlocked");
        vm().session().lockVault(std::string("test"));
        VornQtTestSupport::settle();
        screens["lock screen"] = paintedTexts(window);
        panels("locked");
        unlock();
        return screens;
    }

    void unlock()
    {
        vm().session().unlockVault("correct horse");
        ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
        VornQtTestSupport::settle();
    }

    // The item data the screens show, as one text to look texts up in.
    std::string itemData()
    {
        const VornSecureBuffer json = VaultDocument::encode(vm().items().document());
        std::string text(json.view());
        std::string plain;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '/')
                continue;
            plain += text[i];
        }
        vornSecureWipe(text);
        // The vault's own file and folder names, shown in the header and the settings.
        return plain + "\n" + vm().vaultFiles().activeVaultURL().string();
    }
};

TEST_F(KeloTurkishLeftoversTest, NoScreenShowsEnglishInTurkish)
{
    screens = keloStudioScreens();
    makeDelegate().applicationDidFinishLaunching();
    delegate->openStudioWindow();
    QMainWindow& window = *delegate->studioWindowController()->window();
    window.resize(1060, 680);
    vm().session().createNewVault("Shell Vault", "correct horse", false, std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return vm().session().isUnlocked(); }));
    vm().session().setGeneratedRecoveryKey(std::nullopt);
    // Every kind, with the values that make each card show all its parts.
    for (const VaultItem& item : VaultDemoFactory::makeDemoDocument(clock->now(), *clock, systemRandom()).items)
        vm().items().upsertItem(item);
    // An item in the trash, so the trash page shows its row and banner.
    const VaultItem gone = addLogin("Old forum", "ada");
    vm().items().moveToTrash(gone);
    vm().context().setToastMessage(std::nullopt);
    VornQtTestSupport::settle();

    const Screens english = walk(VornLanguage::en);
    const Screens turkish = walk(VornLanguage::tr);
    VornLanguages::setCurrent(VornLanguage::en);
    const QString data = asPlainWords(QString::fromStdString(itemData()));
    ASSERT_EQ(english.size(), turkish.size());
    for (const auto& [screen, texts] : englishInEveryLanguage())
        EXPECT_TRUE(turkish.contains(screen)) << "no screen " << screen;
    for (const auto& [screen, texts] : turkish) {
        SCOPED_TRACE(screen);
        const std::set<QString>& inEnglish = english.at(screen);
        EXPECT_FALSE(texts.empty());
        const auto kept = englishInEveryLanguage().find(screen);
        const std::set<QString> keptEnglish = kept != englishInEveryLanguage().end() ? kept->second : std::set<QString>();
        for (const QString& text : keptEnglish)
            EXPECT_TRUE(texts.contains(text) && inEnglish.contains(text)) << "not shown as it is: \"" << text.toStdString() << "\"";
        for (const QString& painted : texts) {
            if (!inEnglish.contains(painted) || keptEnglish.contains(painted))
                continue;
            QString text = asRead(painted);
            // A text cut to its room is looked up without its ellipsis.
            if (text.endsWith(QChar(0x2026)))
                text.chop(1);
            // The item's values, also as the subtitles join them (" · ", host:port/name) and in capitals.
            static const QRegularExpression joins(QStringLiteral(R"( · |:(?=\d)|/(?=\w))"));
            const QStringList parts = text.split(joins);
            const bool isData = std::all_of(parts.begin(), parts.end(), [&](const QString& part) {
                return holdsNoLetter(part) || data.contains(asPlainWords(part), Qt::CaseInsensitive);
            });
            if (text.isEmpty() || holdsNoLetter(text) || sameInEveryLanguage().contains(text) || isValueLike(text) ||
                isData)
                continue;
            ADD_FAILURE() << "English left in Turkish: \"" << text.toStdString() << "\"";
        }
    }
}

} // namespace
