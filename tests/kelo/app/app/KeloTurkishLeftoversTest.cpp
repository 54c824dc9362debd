// Every screen of the application, as it paints itself and as a screen reader hears it, in English and in Turkish:
// a text the Turkish screen paints or names exactly as the English one does is a text left untranslated, unless it
// is the item's own data or one of the few words that are the same in both languages. The texts are taken from the
// painting itself and from the accessibility tree, so a new widget, a custom-drawn label, a tooltip-less button or
// a name only a screen reader hears is covered without being named here.
#include "KeloEveryScreenWalk.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QMainWindow>
#include <QMenu>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRegularExpression>
#include <QTextItem>

#include <nlohmann/json.hpp>

#include "kelo/app/app/KeloStudioScreenMakers.h"
#include "kelo/app/app/MenuBarKeloController.h"
#include "kelo/app/app/MenuBarKeloPopoverView.h"
#include "kelo/app/app/QuickSearchHUDController.h"
#include "kelo/app/app/QuickSearchHUDView.h"
#include "kelo/app/views/studio/LockAndOnboardingView.h"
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

// The names and descriptions a screen reader hears on a widget and everything shown inside it, widgets and the
// parts a view draws itself (list rows, tabs) alike.
void heardTextsOf(QAccessibleInterface* node, std::set<QString>& texts, int depth)
{
    if (node == nullptr || !node->isValid() || node->state().invisible || depth > 64)
        return;
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Description}) {
        const QString text = node->text(kind).trimmed();
        if (!text.isEmpty())
            texts.insert(text);
    }
    for (int at = 0; at < node->childCount(); ++at)
        heardTextsOf(node->child(at), texts, depth + 1);
}

std::set<QString> heardTexts(QWidget& widget)
{
    VornQtTestSupport::settle();
    std::set<QString> texts;
    heardTextsOf(QAccessible::queryAccessibleInterface(&widget), texts, 0);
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
        QStringLiteral("Connection"), QStringLiteral("Port"), QStringLiteral("URL"), QStringLiteral("Didezoriro"),
        // The suite's emblem and the window's title name the product; the hot key's keys are named as printed.
        QStringLiteral("vornkelo"), QStringLiteral("VornKelo — by ZarquelOn"), QStringLiteral("⇧ Ctrl Alt P"),
        // The name of the document held while no vault is open.
        QStringLiteral("Personal & Dev Vault"),
    };
    return words;
}

// Words the program shows in English whatever the interface language, each on the one screen that shows it: the
// quick-search rows' "User" button and their three copy tooltips, which a screen reader hears as the buttons' names
// and descriptions. Each must still be painted or heard there, so the list names exactly what stays English and
// nothing else.
const std::map<std::string, std::set<QString>>& englishInEveryLanguage()
{
    static const std::map<std::string, std::set<QString>> texts = {
        {"quick search, unlocked",
         {QStringLiteral("User"), QStringLiteral("Copy 2FA TOTP (Alt+↩)"), QStringLiteral("Copy Username (Shift+↩)"),
          QStringLiteral("Copy Secret Concealed (↩)")}},
        {"quick search, unlocked (heard)",
         {QStringLiteral("Copy 2FA TOTP"), QStringLiteral("Copy Username"), QStringLiteral("Copy Secret Concealed"),
          QStringLiteral("Copy 2FA TOTP (Alt+↩)"), QStringLiteral("Copy Username (Shift+↩)"),
          QStringLiteral("Copy Secret Concealed (↩)")}},
    };
    return texts;
}

// Texts a screen shows the same in every language by design, by the screens that show them: the editor's captions
// written as one text and its sample placeholders (a screen reader hears a placeholder as the field's description),
// and the import sheet's names of formats. Which of them a screen shows, and how much of a long one its field has
// room for, varies; a text is one of them behind its symbol ("↑  Bitwarden JSON"), or cut to its room when it begins
// one.
bool isFixedText(const std::string& screen, const QString& text)
{
    static const std::map<std::string, std::set<QString>> texts = {
        {"editor, ",
         {QStringLiteral("API Token / Secret"), QStringLiteral("Key ID / Scope"), QStringLiteral("URL / Website"),
          QStringLiteral("SSH Keypair"), QStringLiteral("Public Key (.pub)"),
          QStringLiteral("Private Key (PEM / OpenSSH)"), QStringLiteral("Engine"), QStringLiteral("Host"),
          QStringLiteral("Database Name"), QStringLiteral("Username"), QStringLiteral("Expiry (MM/YY)"),
          QStringLiteral("Relying Party ID (RP ID)"), QStringLiteral("Username / Account"),
          QStringLiteral("Credential ID"), QStringLiteral("KEY_NAME"), QStringLiteral("value"),
          QStringLiteral("app_production"), QStringLiteral("cred_..."),
          QStringLiteral("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAA..."), QStringLiteral("prod, dev, 2fa"),
          QStringLiteral("otpauth://totp/Issuer:user?secret=MQRTV6KZ4NAW2LGC or raw Base32 secret")}},
        {"import and export",
         {QStringLiteral("Bitwarden JSON"), QStringLiteral("KeePassXC 2.x XML"),
          QStringLiteral("1Password .1pux / JSON"), QStringLiteral("1Password / Chrome / Safari CSV"),
          QStringLiteral(".env Secret File"), QStringLiteral("Formula-Safe CSV")}},
    };
    constexpr qsizetype cutAtLeast = 24;
    static const QRegularExpression symbol(QStringLiteral(R"(^\S{1,2}\s+)"));
    QString bare = text;
    bare.remove(symbol);
    for (const auto& [prefix, fixed] : texts) {
        if (!screen.starts_with(prefix))
            continue;
        if (fixed.contains(text) || fixed.contains(bare))
            return true;
        if (text.size() >= cutAtLeast &&
            std::any_of(fixed.begin(), fixed.end(), [&](const QString& whole) { return whole.startsWith(text); }))
            return true;
    }
    return false;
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

// Texts that are values, not words of the program: tags, commands, addresses and host names, versions, file names,
// the clipboard's times in seconds, and the headings made of a value ("POSTGRESQL Connection").
bool isValueLike(const QString& text)
{
    static const QRegularExpression value(QStringLiteral(
        R"(^(#\S+|vornkelo .*|\S+ Connection|https?://\S+|[\w-]+(\.[\w-]+)*\.(com|dev|org)|\d+ s|\S+@\S+.*|v?\d+(\.\d+)+.*|\S+\.(vornvault|log)|\[\w+\]|Build.*|SHA256:.*|VORN(-X{4})+|SSH Keypair \(.*|Created encrypted vault.*)$)"));
    return value.match(text).hasMatch();
}

// The values a screen shows of the vault: each value whole and each of its lines, and all of them as one text.
struct ShownData {
    std::set<QString> values;
    QString all;

    static constexpr qsizetype longText = 16;

    // What is heard is named whole: `text` is one of the values (ignoring case) or, when long, a piece of them. A
    // short word is data only as a value of its own: "Items" in a note is not the list's name.
    [[nodiscard]] bool holds(const QString& text) const
    {
        return !text.isEmpty() && (values.contains(text.toCaseFolded()) ||
                                   (text.size() >= longText && all.contains(text, Qt::CaseInsensitive)));
    }

    // What is painted may be a value cut to its room or wrapped: a short text is data as whole words of a value
    // ("Sort" is not found in "sorted"), a long one as any piece of them.
    [[nodiscard]] bool holdsPiece(const QString& text) const
    {
        if (text.isEmpty())
            return false;
        if (text.size() >= longText)
            return all.contains(text, Qt::CaseInsensitive);
        const QRegularExpression whole(QStringLiteral("(?<![\\p{L}\\p{N}])") + QRegularExpression::escape(text) +
                                           QStringLiteral("(?![\\p{L}\\p{N}])"),
                                       QRegularExpression::CaseInsensitiveOption);
        return whole.match(all).hasMatch();
    }
};

// True when the text holds no letter: numbers, codes, bullets and separators.
bool holdsNoLetter(const QString& text)
{
    return std::none_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// The words of a text that are words of a language: runs of three letters or more standing alone, not acronyms
// ("API", "SSH"), and nothing of a command, a path, an option, a file type or a date in the system's own style.
std::vector<QString> plainWords(QString text)
{
    static const QRegularExpression command(QStringLiteral(R"(vornkelo .*$)"));
    static const QRegularExpression systemDate(QStringLiteral(R"(\b\p{L}{3} \d{1,2}, \d{4}\b)"));
    static const QRegularExpression token(QStringLiteral(R"re(^[("'“‘]*(\p{L}+)[)"'”’,.:;!?…]*$)re"));
    text.remove(command);
    text.remove(systemDate);
    std::vector<QString> words;
    for (const QString& piece : text.split(QRegularExpression(QStringLiteral(R"(\s+)")), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = token.match(piece);
        if (!match.hasMatch())
            continue;
        const QString word = match.captured(1);
        if (word.size() >= 3 && word.toUpper() != word)
            words.push_back(word);
    }
    return words;
}

// Words that stand in Turkish texts as they stand in English ones: names of methods and tools, cryptography's terms,
// the strength meter's unit, the suite's apps.
const std::set<QString>& wordsInEveryLanguage()
{
    static const std::set<QString> words = {
        QStringLiteral("bits"), QStringLiteral("Diceware"), QStringLiteral("Bearer"), QStringLiteral("Token"),
        QStringLiteral("stdin"), QStringLiteral("salt"), QStringLiteral("nonce"), QStringLiteral("VornKelo"),
        QStringLiteral("VornSnip"), QStringLiteral("VornRiver"), QStringLiteral("VornQuery"), QStringLiteral("VornShell"),
        QStringLiteral("Spotlight"), QStringLiteral("Didezoriro"),
    };
    return words;
}

class KeloTurkishLeftoversTest : public KeloEveryScreenFixture {
protected:
    using Screens = std::map<std::string, std::set<QString>>;

    // Every screen in the language: what it paints, and apart from it what a screen reader hears there.
    Screens walk(VornLanguage language)
    {
        Screens screens;
        walkEveryScreen(language, {
                                      .screen =
                                          [&](const std::string& name, QWidget& shown) {
                                              screens[name] = paintedTexts(shown);
                                              screens[name + " (heard)"] = heardTexts(shown);
                                          },
                                      .menu =
                                          [&](const std::string& name, QMenu& menu) {
                                              std::set<QString>& texts = screens[name];
                                              for (QAction* action : menu.actions())
                                                  if (!action->isSeparator())
                                                      texts.insert(action->text());
                                          },
                                  });
        return screens;
    }

    // The item data the screens show: the values the vault holds (not the names of its fields, which are English
    // words, nor its kinds and environments), the vault's own file and folder names and the runtime log's lines.
    ShownData itemData()
    {
        ShownData data;
        const auto add = [&data](const std::string& value) {
            const QString text = asPlainWords(QString::fromStdString(value));
            data.values.insert(text.toCaseFolded());
            for (const QString& line : QString::fromStdString(value).split(u'\n'))
                data.values.insert(asPlainWords(line).toCaseFolded());
            data.all += text + u'\n';
        };
        const VornSecureBuffer json = VaultDocument::encode(vm().items().document());
        const std::function<void(const nlohmann::json&)> values = [&](const nlohmann::json& node) {
            if (node.is_object()) {
                for (const auto& [key, child] : node.items())
                    if (key != "kind" && key != "environment")
                        values(child);
            } else if (node.is_array()) {
                for (const auto& child : node)
                    values(child);
            } else if (node.is_string()) {
                add(node.get<std::string>());
            } else if (!node.is_null()) {
                add(node.dump());
            }
        };
        values(nlohmann::json::parse(json.view()));
        add(vm().vaultFiles().activeVaultURL().string());
        for (const auto& entry : logger->recentEntries(1000, VornLogLevel::debug))
            add(entry.message);
        return data;
    }
};

TEST_F(KeloTurkishLeftoversTest, NoScreenShowsEnglishInTurkish)
{
    openDemoStudio();

    const Screens english = walk(VornLanguage::en);
    const Screens turkish = walk(VornLanguage::tr);
    VornLanguages::setCurrent(VornLanguage::en);
    const ShownData data = itemData();
    ASSERT_EQ(english.size(), turkish.size());
    for (const auto& [screen, texts] : englishInEveryLanguage())
        EXPECT_TRUE(turkish.contains(screen)) << "no screen " << screen;
    for (const auto& [screen, texts] : turkish) {
        SCOPED_TRACE(screen);
        const std::set<QString>& inEnglish = english.at(screen);
        EXPECT_FALSE(texts.empty());
        const bool heard = screen.ends_with(" (heard)");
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
            // The item's values and other values, also as the subtitles and the tags field join them (" · ", ", ")
            // and as a database's address joins its parts (host:port/name), and in capitals.
            static const QRegularExpression joins(QStringLiteral(R"( · |, )"));
            static const QRegularExpression addressJoins(QStringLiteral(R"(:(?=\d)|/(?=\w))"));
            const QStringList parts = text.split(joins);
            const bool isData = std::all_of(parts.begin(), parts.end(), [&](const QString& part) {
                if (holdsNoLetter(part) || isValueLike(part))
                    return true;
                const QStringList pieces = part.split(addressJoins);
                return std::all_of(pieces.begin(), pieces.end(), [&](const QString& piece) {
                    const QString words = asPlainWords(piece);
                    return holdsNoLetter(piece) || (heard ? data.holds(words) : data.holdsPiece(words));
                });
            });
            if (text.isEmpty() || holdsNoLetter(text) || sameInEveryLanguage().contains(text) || isValueLike(text) ||
                isData || isFixedText(screen, text))
                continue;
            ADD_FAILURE() << "English left in Turkish: \"" << text.toStdString() << "\"";
        }
        // A Turkish text with an English word of the same screen in it ("Copy Kullanıcı Adı"): the words of a
        // text written as two halves, one left untranslated.
        std::set<QString> englishWords;
        for (const QString& shown : inEnglish)
            for (const QString& word : plainWords(asRead(shown)))
                englishWords.insert(word);
        for (const QString& shown : texts) {
            if (inEnglish.contains(shown))
                continue;
            for (const QString& word : plainWords(asRead(shown))) {
                if (englishWords.contains(word) && !data.holdsPiece(word) && !wordsInEveryLanguage().contains(word))
                    ADD_FAILURE() << "English word \"" << word.toStdString() << "\" left in Turkish: \""
                                  << asRead(shown).toStdString() << "\"";
            }
        }
    }
}

} // namespace
