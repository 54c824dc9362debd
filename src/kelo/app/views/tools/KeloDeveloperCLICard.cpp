/*
 * Lays out a settings card for the command-line tool: a status badge, one row per example command
 * with a copy button, and the buttons that install the link and copy the PATH line. The
 * constructor builds the widgets once, and refresh() then fills in everything that depends on
 * whether the link exists. Copying goes through the studio context and linking through the
 * settings view model. After an install attempt the card announces a change on the shared settings
 * state.
 */
#include "kelo/app/views/tools/KeloDeveloperCLICard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/tools/KeloSettingsUIState.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace Look = KeloToolsLook;

namespace {

// One width for all titles makes the commands start at the same place: 10 margin + 135 title + 8
// spacing puts each at 153 inside its box.
constexpr int exampleTitleWidth = 135;

} // namespace

// The context, view model and state are held by reference and used by the click handlers, so they
// must outlive the card.
KeloDeveloperCLICard::KeloDeveloperCLICard(KeloStudioContext& context, KeloStudioSettingsAndLinks& settingsAndLinks,
                                           KeloSettingsUIState& state, QWidget* parent)
    : Card(16, 12, parent)
    , m_context(context)
    , m_settingsAndLinks(settingsAndLinks)
    , m_state(state)
{
    const VornLanguage language = settingsAndLinks.language();
    auto* header = Look::row(8);
    header->addWidget(Look::label(Look::withSymbol("terminal.fill", Look::text("Developer CLI (vornkelo)",
                                                                                "Geliştirici CLI (vornkelo)", language)),
                                  Look::font(Look::headline, QFont::DemiBold), Look::accent(), this));
    header->addStretch(1);
    // Created without text; the refresh() at the end of the constructor sets its words and colour.
    m_badge = new Look::CapsuleBadge(QString(), Look::font(Look::caption2, QFont::Bold, true),
                                     VornGlassTokens::warning(), 8, 3, 0.16, this);
    header->addWidget(m_badge);
    column()->addLayout(header);

    column()->addWidget(Look::wrappingLabel(
        Look::text("Use vault secrets from the terminal and from CI scripts without plaintext .env files on disk: "
                   "vornkelo reads this vault read-only and injects or prints only what you ask for.",
                   "Kasa sırlarını terminalden ve CI betiklerinden diskte düz metin .env dosyası olmadan kullanın: "
                   "vornkelo bu kasayı salt okunur açar ve yalnızca istediğinizi enjekte eder veya yazdırır.",
                   language),
        Look::font(Look::caption), VornGlassTokens::textSecondary(), this));

    auto* list = new QVBoxLayout;
    list->setSpacing(6);
    // The index ties each example to its copy button. The array of buttons has a fixed size of 3,
    // so adding an example means enlarging that array too.
    for (std::size_t i = 0; i < examples.size(); ++i) {
        const Example& example = examples[i];
        auto* box = new Look::FilledBox(VornGlassTokens::surface1(), 7, this);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(10, 6, 10, 6);
        line->setSpacing(8);
        QLabel* title = Look::label(QString::fromStdString(settingsAndLinks.t(example.title, example.titleTR)),
                                    Look::font(Look::caption2, QFont::DemiBold), VornGlassTokens::textMuted(), box);
        title->setFixedWidth(exampleTitleWidth);
        line->addWidget(title);
        // A string_view need not end in a zero byte, so the length is passed along with the
        // pointer.
        const QString commandText =
            QString::fromUtf8(example.command.data(), static_cast<int>(example.command.size()));
        QLabel* command = Look::label(commandText, Look::font(Look::caption2, QFont::Normal, true),
                                      VornGlassTokens::textPrimary(), box);
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        command->setMinimumWidth(40);
        // With the Ignored policy the label's natural width does not count, so a long command
        // cannot widen the card. The label takes the space left over, down to 40 pixels, and the
        // tooltip carries the full command when it is cut off.
        command->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        VornWidgetText::setPlainToolTip(*command, commandText);
        line->addWidget(command, 1);
        // There is no caption beside the symbol, so trimming removes any blank left around it.
        VornGlassButton* copy = Look::glassButton(Look::withSymbol("doc.on.doc", QString()).trimmed(), false, box,
                                                  Look::caption2);
        // The button shows only a symbol, and the rows would sound alike. With the command added,
        // the second one reads "Copy vornkelo get GitHub --totp".
        copy->setAccessibleName(Look::text("Copy ", "Kopyala: ", language) + commandText);
        connect(copy, &QPushButton::clicked, this,
                [this, command = std::string(example.command)] { m_context.copyPlain(command, "CLI Command"); });
        line->addWidget(copy);
        m_copyButtons[i] = copy;
        list->addWidget(box);
    }
    column()->addLayout(list);

    auto* buttons = Look::row(10);
    // Left without text here because its caption depends on the link and is set by refresh().
    m_install = Look::glassButton(QString(), true, this);
    m_path = Look::glassButton(
        Look::withSymbol("doc.on.doc", Look::text("Copy PATH Snippet", "PATH Komutunu Kopyala", language)), false, this);
    connect(m_install, &QPushButton::clicked, this, [this] {
        m_settingsAndLinks.installOrRepairCLISymlink();
        // The counter goes up after the install attempt and before the announcement, so whoever
        // reacts finds the attempt finished and the new number in place. This happens whether or
        // not the link could be made.
        ++m_state.cliStatusNonce;
        m_state.announce();
    });
    connect(m_path, &QPushButton::clicked, this,
            [this] { m_context.copyPlain(std::string(pathExport), "PATH export"); });
    buttons->addWidget(m_install);
    buttons->addWidget(m_path);
    buttons->addStretch(1);
    column()->addLayout(buttons);
    // Must stay last: it writes to the badge and the install button, which have to exist by then.
    refresh();
}

// Asks the view model again on each call and keeps the answer in m_linked, so showsLinked()
// reports the last probe and not the state at the moment of asking. Badge and button are set
// together and therefore agree.
void KeloDeveloperCLICard::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    m_linked = m_settingsAndLinks.isCLISymlinkInstalled();
    if (m_linked) {
        m_badge->setBadge(Look::text("Installed · ~/.local/bin/vornkelo", "Kurulu · ~/.local/bin/vornkelo", language),
                          VornGlassTokens::success());
    } else {
        m_badge->setBadge(Look::text("Not Linked", "Bağlı Değil", language), VornGlassTokens::warning());
    }
    // The button stays usable when the link exists and only changes its wording to a repair, since
    // one action serves both cases.
    const QString install = m_linked ? Look::text("Repair CLI Symlink", "CLI Bağlantısını Onar", language)
                                     : Look::text("Install ~/.local/bin/vornkelo", "~/.local/bin/vornkelo Kur", language);
    m_install->setText(Look::buttonText(Look::withSymbol("link.badge.plus", install)));
    // The visible text includes a symbol; the accessible name is the plain wording and has to
    // follow each change of caption.
    m_install->setAccessibleName(install);
}
