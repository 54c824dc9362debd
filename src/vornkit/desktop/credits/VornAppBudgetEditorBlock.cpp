/*
 * Shows a foldable editor for an application's daily and monthly spending caps. Typed texts, the
 * folded state and messages live in m_state, while the stored budget and the saving flag come from
 * the source. User actions change the state or call the source, and refresh then copies both onto
 * the widgets. Answers from the source return through onUIThread, which moves them to the
 * application's thread before they touch the state. A new path that changes the state has to end
 * in refresh, or the screen keeps the old values.
 */
#include "vornkit/desktop/credits/VornAppBudgetEditorBlock.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "vornkit/desktop/settingscard/VornAIClickableBox.h"
#include "vornkit/desktop/settingscard/VornAIFlowLayout.h"
#include "vornkit/desktop/settingscard/VornAIGlassBox.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/credits/VornMiniSpinner.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassInputField.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/language/VornText.h"

namespace {

using VornAISettingsStyle::label;
using VornAISettingsStyle::qs;

// Drawn at the screen's pixel ratio so the 10-point symbol stays sharp on dense displays; without
// an application object the ratio is 1.
QPixmap chevron(bool expanded)
{
    const double ratio = qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : 1.0;
    return VornSymbolIcon::pixmap(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), 10,
                                  VornGlassTokens::textSecondary(), ratio);
}

// The column is returned without a parent; the layout it is added to gives it one. The field
// itself becomes a child of the column.
QWidget* fieldColumn(const QString& title, QLineEdit* field)
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    layout->addWidget(label(title, 10.5, QFont::Medium, VornGlassTokens::textSecondary()));
    layout->addWidget(field);
    return column;
}

} // namespace

VornAppBudgetEditorBlock::VornAppBudgetEditorBlock(VornBudgetEditorSource& source, VornLanguage language,
                                                   QWidget* parent)
    : QWidget(parent), m_source(source), m_language(language)
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    const QString title = qs(t("App Spending Caps", "Uygulama Harcama Limitleri"));
    m_header = new VornAIClickableBox(6, Qt::transparent, Qt::transparent, title);
    m_header->setObjectName(QStringLiteral("header"));
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 2, 0, 2);
    header->setSpacing(6);
    m_chevron = new QLabel;
    m_chevron->setTextFormat(Qt::PlainText);
    m_chevron->setFixedSize(10, 10);
    header->addWidget(m_chevron, 0, Qt::AlignVCenter);
    QLabel* titleLabel = label(title, 11.5, QFont::DemiBold, VornGlassTokens::textPrimary());
    // A long title wraps in the space left over, so the action text beside it keeps its width.
    titleLabel->setWordWrap(true);
    titleLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    header->addWidget(titleLabel, 1);
    // Starts empty because its text depends on the folded state, which refresh reads.
    m_headerAction = label(QString(), 11, QFont::Medium, VornGlassTokens::textSecondary());
    header->addWidget(m_headerAction, 0, Qt::AlignVCenter);
    connect(m_header, &VornAIClickableBox::clicked, this, &VornAppBudgetEditorBlock::toggle);
    layout->addWidget(m_header);

    m_panel = new VornAIGlassBox(10, VornGlassTokens::surface1(), VornGlassTokens::borderSubtle());
    m_panel->setObjectName(QStringLiteral("panel"));
    auto* panel = new QVBoxLayout(m_panel);
    panel->setContentsMargins(10, 10, 10, 10);
    panel->setSpacing(8);

    // Builds both cap fields alike. The placeholder tells the user that an empty field means no
    // limit, and the accessible name repeats the title because the visible label is a separate
    // widget.
    auto makeField = [this](const QString& name) {
        auto* field = new QLineEdit;
        vornGlassInputField(field, 8, 8, 5);
        VornAISettingsStyle::fitFieldText(field);
        field->setPlaceholderText(qs(t("Unlimited", "Limitsiz")));
        field->setAccessibleName(name);
        field->setMinimumWidth(60);
        return field;
    };
    const QString dailyTitle = qs(t("Daily Cap (cr)", "Günlük Limit (kr)"));
    const QString monthlyTitle = qs(t("Monthly Cap (cr)", "Aylık Limit (kr)"));
    m_daily = makeField(dailyTitle);
    m_daily->setObjectName(QStringLiteral("daily"));
    m_monthly = makeField(monthlyTitle);
    m_monthly->setObjectName(QStringLiteral("monthly"));
    // Typing only changes the texts; nothing is checked before Save.
    connect(m_daily, &QLineEdit::textEdited, this, [this](const QString& text) { m_state.dailyLimitText = text.toStdString(); });
    // textEdited fires for user input but not for setText, so refresh can fill a field without its
    // text being written back into the state.
    connect(m_monthly, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_state.monthlyLimitText = text.toStdString(); });
    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    fields->addWidget(fieldColumn(dailyTitle, m_daily), 1);
    fields->addWidget(fieldColumn(monthlyTitle, m_monthly), 1);
    panel->addLayout(fields);

    // Text, colour and visibility all follow the state; the success colour here is only a start
    // value.
    m_message = label(QString(), 11, QFont::Normal, VornGlassTokens::success());
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    panel->addWidget(m_message);

    // The buttons wrap onto a second line when the panel is too narrow, rather than cutting their texts.
    auto* buttonRow = new QWidget;
    auto* buttons = new VornAIFlowLayout(8, 8, buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_spinner = new VornMiniSpinner;
    buttons->addWidget(m_spinner);
    const QString saveText = qs(t("Save Caps", "Limitleri Kaydet"));
    m_save = new VornPrimaryButton(saveText);
    m_save->setObjectName(QStringLiteral("save"));
    VornAISettingsStyle::fitControlText(m_save, QFont::DemiBold);
    m_save->setAccessibleName(saveText);
    // Return in a field must not save, even inside a dialog.
    m_save->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &VornAppBudgetEditorBlock::saveCaps);
    buttons->addWidget(m_save);
    const QString clearText = qs(t("Clear", "Kaldır"));
    m_clear = new VornGlassButton(clearText);
    m_clear->setObjectName(QStringLiteral("clear"));
    VornAISettingsStyle::fitControlText(m_clear, QFont::Medium);
    m_clear->setAccessibleName(clearText);
    m_clear->setAutoDefault(false);
    connect(m_clear, &QPushButton::clicked, this, &VornAppBudgetEditorBlock::clearCaps);
    buttons->addWidget(m_clear);
    panel->addWidget(buttonRow);
    layout->addWidget(m_panel);

    // Brings the new widgets in line with the initial state: until this runs, the chevron and the
    // action text are empty and the panel's visibility is not set.
    refresh();
}

// Picks between the English and the Turkish text by m_language. Titles and button texts are chosen
// once in the constructor, while the "Edit" and "Hide" texts are chosen again at each refresh.
std::string VornAppBudgetEditorBlock::t(std::string_view en, std::string_view tr) const
{
    return vornText(en, tr, std::nullopt, m_language);
}

// The state does the switching and receives the source with it; the widgets follow only through
// the refresh afterwards.
void VornAppBudgetEditorBlock::toggle()
{
    m_state.toggle(m_source);
    refresh();
}

// Wraps a member function of the state as a completion for the source. After a save, for example,
// a worker calls the completion with true, the posted call runs finishSave(true, language) on
// m_state, and refresh shows the outcome. Must be called while the block is alive, since the
// guarded pointer is made here.
VornBudgetEditorSource::Completion VornAppBudgetEditorBlock::onUIThread(void (VornBudgetEditorUIState::*finish)(bool, VornLanguage))
{
    // The answer may come from the source's worker thread and after this block is gone.
    QPointer<VornAppBudgetEditorBlock> self(this);
    return [self, finish](bool succeeded) {
        // The pointer is tested inside the posted call rather than before posting, because the
        // block may be destroyed while the call waits in the queue.
        vornPostToApplication([self, finish, succeeded] {
            if (!self)
                return;
            (self->m_state.*finish)(succeeded, self->m_language);
            self->refresh();
        });
    };
}

void VornAppBudgetEditorBlock::saveCaps()
{
    // The button is disabled only as of the last refresh, so the source is asked again to keep a
    // second save from starting while one is running.
    if (m_source.isSavingBudget())
        return;
    // Yields the two caps, or nothing when there is nothing to send. The refresh comes before that
    // test so that a validation error shows even though the source is never called.
    const auto caps = m_state.beginSave(m_language);
    refresh();
    if (caps)
        m_source.saveAppBudget(caps->first, caps->second, onUIThread(&VornBudgetEditorUIState::finishSave));
}

void VornAppBudgetEditorBlock::clearCaps()
{
    // Shares the saving check with saveCaps, so a clear cannot start while a save is running. The
    // typed texts play no part here.
    if (m_source.isSavingBudget())
        return;
    m_source.deleteAppBudget(onUIThread(&VornBudgetEditorUIState::finishClear));
}

// Copies state and source onto the widgets and changes neither, so it may be called at any time
// and repeatedly.
void VornAppBudgetEditorBlock::refresh()
{
    m_chevron->setPixmap(chevron(m_state.isExpanded));
    m_headerAction->setText(qs(m_state.isExpanded ? t("Hide", "Gizle") : t("Edit", "Düzenle")));
    m_panel->setVisible(m_state.isExpanded);

    // Setting a text moves the cursor to the end and drops the undo history, so equal texts are
    // left alone. When the user types "50", the state already holds "50" and the field is not
    // touched.
    if (m_daily->text().toStdString() != m_state.dailyLimitText)
        m_daily->setText(qs(m_state.dailyLimitText));
    if (m_monthly->text().toStdString() != m_state.monthlyLimitText)
        m_monthly->setText(qs(m_state.monthlyLimitText));

    // An error wins over a saved notice when both are set, and the colour below follows the same
    // choice.
    const std::optional<std::string>& message = m_state.validationError ? m_state.validationError : m_state.savedNotice;
    const QColor colour = m_state.validationError ? VornGlassTokens::danger() : VornGlassTokens::success();
    m_message->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(VornAISettingsStyle::css(colour)));
    m_message->setText(message ? qs(*message) : QString());
    // A hidden label takes no room in the layout, so the buttons move up when there is no message.
    m_message->setVisible(message.has_value());

    // Read once so that the spinner and both buttons agree within one refresh.
    const bool saving = m_source.isSavingBudget();
    m_spinner->setVisible(saving);
    m_save->setEnabled(!saving);
    // Clear disappears when the current budget offers nothing to clear, whereas during a save it
    // stays in place and is only disabled.
    m_clear->setVisible(VornBudgetEditorUIState::canClear(m_source.currentAppBudget()));
    m_clear->setEnabled(!saving);
}
