/*
 * Shows the language choice as a combo box with an optional label. build() fills the rows once,
 * storing each language's code as item data, and refresh() finds the current row again through
 * that code. A user's pick runs from choose() to setSelection(), which hands the state and the
 * owner's callback to VornLanguageChoice and then refreshes. The row shown depends on both
 * language() and the state's follow flag, so a change of either needs a refresh().
 */
#include "vornkit/desktop/language/VornLanguagePicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "vornkit/desktop/language/VornLanguagePickerState.h"

namespace {

// Row 0 is the system entry and row 1 the divider; the languages follow in sorted order.
constexpr int systemRow = 0;
constexpr int firstLanguageRow = 2;

} // namespace

VornLanguagePicker::VornLanguagePicker(std::optional<QString> title, VornLanguage language, bool showTitle,
                                       OnSelect onSelect, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_language(language), m_showTitle(showTitle),
      m_onSelect(std::move(onSelect))
{
    build();
}

// The getter must be callable, as it is used at once. Member order matters here: m_binding is
// filled before m_onSelect copies set out of it.
VornLanguagePicker::VornLanguagePicker(std::optional<QString> title, VornLanguageBinding selection, bool showTitle,
                                       QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_language(selection.get()), m_binding(std::move(selection)),
      m_showTitle(showTitle), m_onSelect(m_binding->set)
{
    build();
}

void VornLanguagePicker::build()
{
    m_state = new VornLanguagePickerState(this);
    m_titleLabel = new QLabel(this);
    m_combo = new QComboBox(this);
    m_combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);

    m_combo->addItem(QString(), QString::fromUtf8(VornLanguages::systemPreferenceCode.data(),
                                                  static_cast<qsizetype>(VornLanguages::systemPreferenceCode.size())));
    // The separator takes up a row of its own, which is why the languages start at row 2.
    m_combo->insertSeparator(1);
    for (const VornLanguage language : VornLanguages::sortedCases()) {
        const std::string_view code = rawValue(language);
        m_combo->addItem(VornLanguageChoice::displayLabel(language),
                         QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
    }

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleLabel);
    layout->addWidget(m_combo, 1);
    m_titleLabel->setBuddy(m_combo);
    m_titleLabel->setVisible(m_showTitle);
    if (!m_showTitle) {
        setMinimumWidth(minimumUntitledWidth);
        setMaximumWidth(maximumUntitledWidth);
    }

    // Only the user's choices (activated), not the index changes made by refresh.
    connect(m_combo, &QComboBox::activated, this, [this](int index) { choose(index); });
    connect(m_state, &VornLanguagePickerState::isFollowingSystemChanged, this, [this] { refresh(); });
    refresh();
}

VornLanguage VornLanguagePicker::language() const
{
    return m_binding && m_binding->get ? m_binding->get() : m_language;
}

void VornLanguagePicker::setLanguage(VornLanguage language)
{
    m_language = language;
    refresh();
}

QString VornLanguagePicker::title() const
{
    // A title given by the owner stays fixed, while the default one changes with the language.
    return m_title ? *m_title : VornLanguageChoice::languageTitle(language());
}

VornLanguageSelection VornLanguagePicker::selection() const
{
    return m_state->isFollowingSystem() ? VornLanguageSelection::system()
                                        : VornLanguageSelection::explicitLanguage(language());
}

void VornLanguagePicker::setSelection(const VornLanguageSelection& selection)
{
    if (const auto language = selection.explicitValue()) {
        VornLanguageChoice::chooseLanguage(*m_state, *language, m_onSelect);
    } else {
        VornLanguageChoice::chooseSystem(*m_state, m_onSelect);
    }
    // The state signals only a change of the follow flag, so moving from one explicit language to
    // another needs this call.
    refresh();
}

void VornLanguagePicker::showEvent(QShowEvent* event)
{
    m_state->syncFromDefaults();
    // The language may have changed while the control was hidden even if the follow flag did not,
    // in which case the sync above signals nothing.
    refresh();
    QWidget::showEvent(event);
}

void VornLanguagePicker::refresh()
{
    const VornLanguage current = language();
    m_titleLabel->setText(m_showTitle ? title() : QString());
    m_combo->setItemText(systemRow, VornLanguageChoice::systemEntryLabel(current));
    m_combo->setAccessibleName(title());

    int row = systemRow;
    if (!m_state->isFollowingSystem()) {
        const std::string_view code = rawValue(current);
        // A code that is not in the list gives -1, which leaves the combo box with no row
        // selected.
        row = m_combo->findData(QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
    }
    // Keeps currentIndexChanged from reaching anyone connected through comboBox() when the row is
    // only being brought up to date.
    const QSignalBlocker blocker(m_combo);
    m_combo->setCurrentIndex(row);
}

void VornLanguagePicker::choose(int index)
{
    if (index == systemRow) {
        setSelection(VornLanguageSelection::system());
        return;
    }
    // Catches the divider and the -1 of an empty selection.
    if (index < firstLanguageRow) {
        return;
    }
    const auto language = vornLanguageFromRaw(m_combo->itemData(index).toString().toStdString());
    if (language) {
        setSelection(VornLanguageSelection::explicitLanguage(*language));
    }
}
