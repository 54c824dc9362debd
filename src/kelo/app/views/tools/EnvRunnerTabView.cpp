/*
 * Shows a form for a bundle, a working folder and a command above a console with the run's output,
 * all mirrored from the tools view model. User edits go into the view model through its setters,
 * and its change signals come back to the refresh methods and two small handlers that update the
 * widgets. build() has to run before the signals are connected, because the handlers use the
 * widgets it creates. Texts take their language once, in build(), so another language needs a new
 * view.
 */
#include "kelo/app/views/tools/EnvRunnerTabView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioItems.h"
#include "kelo/app/viewmodels/KeloStudioTools.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookCapsuleBadge.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace Look = KeloToolsLook;

namespace {

constexpr int runnerBundleColumnWidth = 260;
constexpr double consoleFontPoints = 11.5;

QLabel* runnerCaption(const QString& text, QWidget* parent)
{
    return Look::label(text, Look::font(Look::caption2, QFont::DemiBold), VornGlassTokens::textMuted(), parent);
}

} // namespace

EnvRunnerTabView::EnvRunnerTabView(KeloStudioItems& items, KeloStudioTools& tools,
                                   KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_items(items)
    , m_tools(tools)
    , m_settingsAndLinks(settingsAndLinks)
{
    build();
    connect(&items, &KeloStudioItems::envSecretItemsChanged, this, [this] { refreshBundles(); });
    // The chosen bundle decides both the picker's row and whether Run is enabled, so both are
    // refreshed.
    connect(&tools, &KeloStudioTools::envRunnerItemIDChanged, this, [this] {
        refreshBundles();
        refreshRunState();
    });
    connect(&tools, &KeloStudioTools::isRunningEnvCommandChanged, this, [this] { refreshRunState(); });
    connect(&tools, &KeloStudioTools::envRunnerOutputChanged, this, [this] { refreshOutput(); });
    connect(&tools, &KeloStudioTools::envRunnerLastExitCodeChanged, this, [this] { refreshOutput(); });
    connect(&tools, &KeloStudioTools::envRunnerWorkingDirChanged, this, [this] {
        const QString folder = QString::fromStdString(m_tools.envRunnerWorkingDir());
        // Typing writes to the view model, whose signal comes back here. Setting the same text
        // again would throw the cursor to the end in the middle of an edit, so only a real
        // difference is written, such as a folder picked in the dialog.
        if (m_folder->text() != folder) {
            m_folder->setText(folder);
        }
    });
    connect(&tools, &KeloStudioTools::envRunnerCommandChanged, this, [this] {
        const QString command = QString::fromStdString(m_tools.envRunnerCommand());
        if (m_command->text() != command) {
            m_command->setText(command);
        }
    });
}

std::string EnvRunnerTabView::consoleText(std::string_view output, std::size_t limit)
{
    // The limit counts bytes, not characters. Output that fits, empty output included, is returned
    // unchanged.
    if (output.size() <= limit) {
        return std::string(output);
    }
    // The head is the first line, but at most a quarter of the limit. Without a newline find()
    // gives npos, the largest size, so the quarter wins. With a limit of 100 and 300 bytes whose
    // first line has 20, the head is min(20, 25) = 20 bytes.
    const std::size_t firstLineEnd = std::min(output.find('\n'), std::min(output.size(), limit / 4));
    std::string shown(output.substr(0, firstLineEnd));
    shown += "\n[…]\n";
    // The tail gets what the head and the 7-byte marker leave over: in the example 100 - 27 = 73
    // bytes, so it starts at 300 - 73 = 227. The inner min keeps the unsigned subtraction from
    // wrapping when the limit is tiny: with a limit of 4, head and marker take 8 bytes, the tail
    // starts at the end of the output and is empty.
    std::size_t tailStart = output.size() - (limit - std::min(limit, shown.size()));
    // Never start inside a UTF-8 sequence.
    while (tailStart < output.size() && (static_cast<unsigned char>(output[tailStart]) & 0xC0) == 0x80) {
        // Bytes of the form 10xxxxxx continue a character. A cut between the bytes C3 A9 of "é"
        // lands on A9 and moves past it, so the result may be a few bytes shorter than the limit.
        ++tailStart;
    }
    shown += output.substr(tailStart);
    return shown;
}

void EnvRunnerTabView::build()
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto* runner = new Look::Card(16, 12, this);
    runner->column()->addWidget(Look::wrappingLabel(
        Look::text("Inject encrypted vault .env variables strictly into a child process environment (zero plaintext "
                   ".env on disk, live secret redaction on output).",
                   "Şifreli kasa .env değişkenlerini diske hiç yazmadan doğrudan alt süreç ortamına enjekte edin "
                   "(çıktıda canlı sır sansürleme).",
                   language),
        Look::font(Look::caption), VornGlassTokens::textSecondary(), runner));

    auto* choices = Look::row(10);
    auto* bundleColumn = new QVBoxLayout;
    bundleColumn->setSpacing(4);
    const QString bundleCaption = Look::text(".env Secret Bundle", ".env Sır Paketi", language);
    bundleColumn->addWidget(runnerCaption(bundleCaption, runner));
    m_bundle = new QComboBox(runner);
    Look::styleComboBox(m_bundle);
    m_bundle->setFixedWidth(runnerBundleColumnWidth);
    m_bundle->setAccessibleName(bundleCaption);
    // activated is sent for a user's choice only, not for setCurrentIndex(), so refilling the list
    // in refreshBundles() never writes a selection back.
    connect(m_bundle, &QComboBox::activated, this, [this](int index) {
        const QString id = m_bundle->itemData(index).toString();
        // The first row carries an empty id, so picking it clears the selection in the view model.
        m_tools.setEnvRunnerItemID(id.isEmpty() ? std::nullopt : VornUUID::parse(id.toStdString()));
    });
    bundleColumn->addWidget(m_bundle);
    choices->addLayout(bundleColumn);

    auto* folderColumn = new QVBoxLayout;
    folderColumn->setSpacing(4);
    const QString folderCaption = Look::text("Working Directory", "Çalışma Klasörü", language);
    folderColumn->addWidget(runnerCaption(folderCaption, runner));
    auto* folderRow = Look::row(6);
    m_folder = new QLineEdit(QString::fromStdString(m_tools.envRunnerWorkingDir()), runner);
    Look::styleLineEdit(m_folder, true, Look::caption);
    m_folder->setPlaceholderText(QStringLiteral("~/develop"));
    m_folder->setAccessibleName(folderCaption);
    // textEdited, unlike textChanged, stays silent on setText(), so text that came from the view
    // model is not sent back to it.
    connect(m_folder, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_tools.setEnvRunnerWorkingDir(text.toStdString()); });
    folderRow->addWidget(m_folder, 1);
    m_folderButton = Look::glassButton(Look::withSymbol("folder", QString()).trimmed(), false, runner);
    m_folderButton->setAccessibleName(Look::text("Choose Working Directory", "Çalışma Klasörü Seç", language));
    connect(m_folderButton, &QPushButton::clicked, this, [this] { chooseWorkingDirectory(); });
    folderRow->addWidget(m_folderButton);
    folderColumn->addLayout(folderRow);
    choices->addLayout(folderColumn, 1);
    runner->column()->addLayout(choices);

    auto* commandRow = Look::row(10);
    // Starts from the view model's command, so a view made anew, for instance after a language
    // change, shows what was typed before.
    m_command = new QLineEdit(QString::fromStdString(m_tools.envRunnerCommand()), runner);
    Look::styleLineEdit(m_command, true, Look::callout);
    m_command->setPlaceholderText(QStringLiteral("e.g. env, npm run dev, php artisan migrate:status"));
    m_command->setAccessibleName(Look::text("Command", "Komut", language));
    connect(m_command, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_tools.setEnvRunnerCommand(text.toStdString()); });
    // Return reaches run() even while the Run button is hidden, which is why run() checks for a
    // running command itself.
    connect(m_command, &QLineEdit::returnPressed, this, [this] { run(); });
    commandRow->addWidget(m_command, 1);
    m_stop = Look::glassButton(Look::withSymbol("stop.fill", Look::text("Stop", "Durdur", language)), false, runner);
    connect(m_stop, &QPushButton::clicked, this, [this] { m_tools.stopEnvCommand(); });
    m_run = Look::primaryButton(
        Look::withSymbol("play.fill", Look::text("Run with Injected Secrets", "Sırlarla Çalıştır", language)), runner);
    connect(m_run, &QPushButton::clicked, this, [this] { run(); });
    commandRow->addWidget(m_stop);
    commandRow->addWidget(m_run);
    runner->column()->addLayout(commandRow);
    column->addWidget(runner);

    auto* consoleCard = new Look::Card(14, 8, this);
    auto* consoleHeader = Look::row(8);
    consoleHeader->addWidget(Look::label(
        Look::withSymbol("text.alignleft", Look::text("Redacted Output Console", "Sansürlenmiş Çıktı Konsolu", language)),
        Look::font(Look::caption, QFont::Bold), Look::accent(), consoleCard));
    m_exit = new Look::CapsuleBadge(QString(), Look::font(Look::caption2, QFont::Bold, true), VornGlassTokens::success(),
                                    7, 2, 0.16, consoleCard);
    consoleHeader->addWidget(m_exit);
    consoleHeader->addStretch(1);
    m_clear = Look::glassButton(Look::text("Clear", "Temizle", language), false, consoleCard, Look::caption2);
    connect(m_clear, &QPushButton::clicked, this, [this] {
        // The widgets are not touched here: refreshOutput() empties the console and hides the exit
        // badge when the view model reports the changes.
        m_tools.setEnvRunnerOutput({});
        m_tools.setEnvRunnerLastExitCode(std::nullopt);
    });
    consoleHeader->addWidget(m_clear);
    consoleCard->column()->addLayout(consoleHeader);

    m_console = new QPlainTextEdit(consoleCard);
    m_console->setReadOnly(true);
    m_console->setFont(Look::font(consoleFontPoints, QFont::Normal, true));
    m_console->setPlaceholderText(
        Look::text("Output will appear here with all secret values automatically replaced by [REDACTED:KEY].",
                   "Çıktılar tüm gizli değerler [REDACTED:KEY] ile sansürlenerek burada görünür.", language));
    m_console->setAccessibleName(Look::text("Redacted Output Console", "Sansürlenmiş Çıktı Konsolu", language));
    m_console->setStyleSheet(QStringLiteral("QPlainTextEdit { color: %1; background: rgba(0, 0, 0, 0.32); border: none;"
                                            " border-radius: 8px; padding: 10px; }")
                                 .arg(Look::css(VornGlassTokens::textPrimary())));
    // The placeholder colour is a palette role of its own, apart from the text colour in the style
    // sheet, so it is set on a copy of the palette.
    QPalette consolePalette = m_console->palette();
    consolePalette.setColor(QPalette::PlaceholderText, VornGlassTokens::textMuted());
    m_console->setPalette(consolePalette);
    consoleCard->column()->addWidget(m_console, 1);
    column->addWidget(consoleCard, 1);

    // The signals only tell of later changes. The state at hand, such as a run still going from an
    // earlier view, has to be filled in once here.
    refreshBundles();
    refreshRunState();
    refreshOutput();
}

void EnvRunnerTabView::refreshBundles()
{
    // clear() and the first addItem() move the current index. The blocker keeps these passing
    // states from anyone listening to the picker, until the method returns.
    const QSignalBlocker block(m_bundle);
    m_bundle->clear();
    m_bundle->addItem(Look::text("Select .env bundle…", ".env paketi seçin…", m_settingsAndLinks.language()),
                      QString());
    // Row 0 is the prompt. It stays selected when no bundle is chosen or the chosen one is no
    // longer in the list.
    int selected = 0;
    for (const VaultItem& item : m_items.envSecretItems()) {
        const QString id = QString::fromStdString(item.id.string());
        m_bundle->addItem(VornWidgetText::itemText(item.title) +
                              QString::fromStdString(" (" + std::to_string(item.envEntries.size()) + " keys)"),
                          id);
        if (m_tools.envRunnerItemID() == item.id) {
            // The row just added is the last one: for the second bundle the picker holds three
            // rows, so its index is 2.
            selected = m_bundle->count() - 1;
        }
    }
    m_bundle->setCurrentIndex(selected);
}

void EnvRunnerTabView::refreshRunState()
{
    const bool running = m_tools.isRunningEnvCommand();
    // Stop and Run take turns, so exactly one of them is meant to be seen; Run also needs a chosen
    // bundle to be enabled.
    m_stop->setVisible(running);
    m_run->setVisible(!running);
    m_run->setEnabled(m_tools.envRunnerItemID().has_value());
}

void EnvRunnerTabView::refreshOutput()
{
    // The output is shortened before it is escaped, so the limit applies to the raw bytes and the
    // shown text can be longer.
    const std::string shown = consoleText(m_tools.envRunnerOutput());
    // Another program's output: its lines stay, its escapes and overrides are spelled out.
    const QString text = VornWidgetText::itemLines(shown);
    // This also runs when only the exit code changed. Setting equal text again would drop the
    // user's selection and scroll position, so it is skipped; new text moves the cursor to the
    // end, where the newest lines are.
    if (m_console->toPlainText() != text) {
        m_console->setPlainText(text);
        m_console->moveCursor(QTextCursor::End);
    }
    const std::optional<std::int32_t>& code = m_tools.envRunnerLastExitCode();
    // Without an exit code the badge is hidden. Code 0 shows "exit 0" in the success colour, any
    // other code, such as 1, the danger colour.
    m_exit->setVisible(code.has_value());
    if (code) {
        m_exit->setBadge(QStringLiteral("exit ") + QString::number(*code),
                         *code == 0 ? VornGlassTokens::success() : VornGlassTokens::danger());
    }
}

void EnvRunnerTabView::run()
{
    // One command at a time: while one runs (or a stopped one has not ended yet) nothing new starts.
    if (m_tools.isRunningEnvCommand()) {
        return;
    }
    m_tools.runSecretEnvCommand();
}

void EnvRunnerTabView::chooseWorkingDirectory()
{
    VornFileDialogs::OpenRequest request;
    request.title = Look::text("Working Directory", "Çalışma Klasörü", m_settingsAndLinks.language()).toStdString();
    request.chooseFolders = true;
    const std::optional<std::filesystem::path> chosen = m_settingsAndLinks.chooseFileToOpen(request);
    // Without a chosen folder the old one stays. A chosen one goes to the view model only, and the
    // field follows through envRunnerWorkingDirChanged.
    if (chosen) {
        m_tools.setEnvRunnerWorkingDir(chosen->string());
    }
}
