/*
 * Shows a random password or word passphrase with the controls that shape it, a strength meter and
 * the earlier values. The mode, the options, the current value and the history live in m_state,
 * and the widgets mirror it. An option's handler copies the options, changes one field, hands them
 * back to the state and calls refresh(), which writes the state out to the widgets again. build()
 * makes the widget tree at construction and again after a language change, while m_state lives on
 * untouched. Its closing refresh() reaches through the widget pointers, so they must all be set by
 * then.
 */
#include "kelo/app/views/tools/PasswordGeneratorView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QTextEdit>
#include <QVBoxLayout>

#include "kelo/app/viewmodels/KeloStudioContext.h"
#include "kelo/app/viewmodels/KeloStudioEditorSheet.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"
#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/app/views/kit/StrengthMeterBar.h"
#include "kelo/app/views/tools/KeloToolsLook.h"
#include "kelo/app/views/tools/KeloToolsLookCard.h"
#include "kelo/app/views/tools/KeloToolsLookSegmented.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornRiverLayout.h"
#include "vornkit/desktop/feedback/VornFeedbackLookScrollPage.h"

namespace Look = KeloToolsLook;
using Mode = PasswordGeneratorUIState::Mode;

namespace {

constexpr int generatorModeSwitchWidth = 280;
constexpr int lengthSliderWidth = 260;
constexpr int wordCountSliderWidth = 240;
constexpr int generatorPickerWidth = 180;
// Upper end of the length slider, not a limit on the state. If the state holds a greater length,
// QSlider keeps its handle at 64 while the label, which reads the state, still gives the real
// number.
constexpr int maximumSliderLength = 64;
constexpr double valuePoints = 20;
// Inset of the text in pixels, counted from the edge of the box. The style sheet is given 4 less,
// because QTextDocument adds a margin of 4 by its own default: 10 + 4 = 14.
constexpr int valuePadding = 14;

// The value on display: wraps anywhere (a password has no spaces), selectable, as tall as its text.
class GeneratedValueView : public QTextEdit {
public:
    // Takes the parent as owner and sets up everything that affects the text's layout before
    // textChanged is connected, so the first height measured already uses the right font, wrapping
    // and padding.
    explicit GeneratedValueView(QWidget* parent) : QTextEdit(parent)
    {
        setReadOnly(true);
        // Selection works by mouse and by keyboard, so the value can be picked up without the copy
        // button, while read-only mode keeps it from being edited away from what the state holds.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // With both scroll bars off, text beyond the box could not be reached by one. The view
        // therefore depends on fitHeight() to keep the box as tall as the wrapped text.
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setFont(Look::font(valuePoints, QFont::Bold, true));
        setStyleSheet(QStringLiteral("QTextEdit { color: %1; background: rgba(0, 0, 0, 0.28); border: none;"
                                     " border-radius: 10px; padding: %2px; }")
                          .arg(Look::css(Look::accent()))
                          .arg(valuePadding - 4));
        // The width follows the card, and the height is left to fitHeight(), which sets it
        // outright.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // Covers a new value at an unchanged width; resizeEvent() covers the same value at a new
        // width. Both are needed, since either can change the number of wrapped lines.
        connect(this, &QTextEdit::textChanged, this, [this] { fitHeight(); });
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class goes first so that the viewport has its new width before fitHeight()
        // measures against it.
        QTextEdit::resizeEvent(event);
        fitHeight();
    }

private:
    // Lays the document out at the viewport's width, reads back the resulting height and fixes the
    // widget to it. The document's size already includes its own margin, so what is added is the
    // style sheet padding above and below plus 4 spare pixels: a document 32 high gives 32 + 2 *
    // 10 + 4 = 56.
    void fitHeight()
    {
        document()->setTextWidth(viewport()->width());
        const int needed = static_cast<int>(document()->size().height()) + 2 * (valuePadding - 4) + 4;
        // Fixing the height causes another resize event, which comes back here. The comparison
        // ends that round trip: the second pass finds the height already equal and sets nothing.
        if (height() != needed) {
            setFixedHeight(needed);
        }
    }
};

void styleGeneratorCheckBox(QCheckBox* box)
{
    box->setFont(Look::font(Look::callout));
    box->setCursor(Qt::PointingHandCursor);
    // All four colours go into one arg() call, which fills the places in a single pass. The accent
    // takes both %4 places, so the fill and the border of a checked box match.
    box->setStyleSheet(QStringLiteral("QCheckBox { color: %1; spacing: 6px; }"
                                      "QCheckBox::indicator { width: 13px; height: 13px; border-radius: 3px;"
                                      " border: 1px solid %2; background: %3; }"
                                      "QCheckBox::indicator:checked { background: %4; border: 1px solid %4; }")
                           .arg(Look::css(VornGlassTokens::textPrimary()), Look::css(VornGlassTokens::borderStrong()),
                                Look::css(VornGlassTokens::surface2()), Look::css(Look::accent())));
}

// Builds a horizontal slider of fixed width. It is owned by the parent, and the caller sets its
// value and connects it. Setting the range may already move the value, so connecting afterwards
// keeps that move from reaching a handler.
QSlider* generatorSlider(int minimum, int maximum, int width, QWidget* parent)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(minimum, maximum);
    slider->setSingleStep(1);
    // Qt's default page step is 10. With 1, a click on the groove or a Page key moves by a single
    // character or word, just like an arrow key.
    slider->setPageStep(1);
    slider->setFixedWidth(width);
    slider->setStyleSheet(QStringLiteral("QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
                                         "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
                                         "QSlider::handle:horizontal { width: 14px; margin: -6px 0; border-radius: 7px;"
                                         " background: white; }")
                              .arg(Look::css(VornGlassTokens::surface3()), Look::css(Look::accent())));
    return slider;
}

} // namespace

// Keeps references to the context, the editor sheet and the settings, so all three must outlive
// the page. context.random() is dereferenced right away and must not be null. The root layout has
// to exist before build(), which adds the content to it through layout().
PasswordGeneratorView::PasswordGeneratorView(KeloStudioContext& context, KeloStudioEditorSheet& editorSheet,
                                             KeloStudioSettingsAndLinks& settingsAndLinks, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_editorSheet(editorSheet)
    , m_settingsAndLinks(settingsAndLinks)
    , m_state(*context.random())
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    build();
    // A language change redraws the texts; it makes no new value.
    connect(&settingsAndLinks, &KeloStudioSettingsAndLinks::languageChanged, this, [this] { build(); });
}

// Replaces the page's content as a whole instead of translating each text in place. The mode,
// options, value and history survive because they sit in m_state, and the closing refresh() puts
// them back on the new widgets.
void PasswordGeneratorView::build()
{
    // The null test is for the first call, when there is nothing to replace. Later the old content
    // is hidden at once, since deleteLater() leaves it alive until the event loop runs again and
    // it would otherwise show beside the new one.
    if (m_content != nullptr) {
        m_content->hide();
        m_content->deleteLater();
    }
    const VornLanguage language = m_settingsAndLinks.language();
    m_content = new QWidget(this);
    layout()->addWidget(m_content);
    QWidget* page = VornFeedbackLook::ScrollPage::fill(m_content);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    auto* header = Look::row(12);
    header->addWidget(new KeloElidedLabel(Look::withSymbol("dice.fill", Look::text("CSPRNG Password & Diceware Generator",
                                                                                   "CSPRNG Parola & Diceware Üretici",
                                                                                   language)),
                                          Look::font(Look::title3, QFont::Bold), VornGlassTokens::textPrimary(),
                                          Qt::ElideRight, page),
                      1);
    m_mode = new Look::Segmented({Look::text("Random Password", "Rastgele Parola", language),
                                  Look::text("Diceware Passphrase", "Diceware Cümle", language)},
                                 generatorModeSwitchWidth, [this](int index) {
                                     // Choosing the mode already shown is no change and makes no new value.
                                     const Mode chosen = index == 0 ? Mode::password : Mode::passphrase;
                                     if (chosen != m_state.mode()) {
                                         m_state.setMode(chosen);
                                         refresh();
                                     }
                                 },
                                 page);
    header->addWidget(m_mode);
    column->addLayout(header);

    auto* result = new Look::Card(20, 14, page);
    m_value = new GeneratedValueView(result);
    m_value->setAccessibleName(Look::text("Generated Secret", "Üretilen Parola", language));
    result->column()->addWidget(m_value);
    // The meter starts with the analysis of the current value; refresh() later gives it a new
    // result whenever the state is shown again, so the bar itself is kept until the next build().
    m_strength = new StrengthMeterBar(PasswordStrengthAnalyzer::analyze(m_state.generated()), language, result);
    result->column()->addWidget(m_strength);
    auto* actionsHost = new QWidget(result);
    auto* actions = new VornRiverLayout(actionsHost, 10, 8);
    actions->setContentsMargins(0, 0, 0, 0);
    m_regenerate = Look::glassButton(Look::withSymbol("arrow.clockwise", Look::text("Regenerate", "Yeniden Üret", language)),
                                     false, actionsHost);
    connect(m_regenerate, &QPushButton::clicked, this, [this] { regenerate(); });
    m_copy = Look::primaryButton(Look::withSymbol("doc.on.doc.fill", Look::text("Copy Concealed", "Gizli Kopyala", language)),
                                 actionsHost);
    // The value and the language are both read at the moment of the click, so the button copies
    // what is on display then, not the value that was there when the button was made.
    connect(m_copy, &QPushButton::clicked, this, [this] {
        const VornLanguage now = m_settingsAndLinks.language();
        m_context.copySecret(m_state.generated(), Look::text("Generated Secret", "Üretilen Parola", now).toStdString());
    });
    m_save = Look::glassButton(Look::withSymbol("plus.circle", Look::text("Save as Vault Item", "Kasaya Kaydet", language)),
                               true, actionsHost);
    connect(m_save, &QPushButton::clicked, this, [this] { saveAsVaultItem(); });
    actions->addWidget(m_regenerate);
    actions->addWidget(m_copy);
    actions->addWidget(m_save);
    result->column()->addWidget(actionsHost);
    column->addWidget(result);

    // Both option panels are always built, one below the other in the same card, and refresh()
    // shows the one that fits the mode. Switching modes thus makes no widgets and leaves the other
    // panel's settings as they were.
    auto* options = new Look::Card(18, 12, page);
    m_passwordPanel = passwordControls(options);
    m_passphrasePanel = passphraseControls(options);
    options->column()->addWidget(m_passwordPanel);
    options->column()->addWidget(m_passphrasePanel);
    column->addWidget(options);

    m_historyCard = new Look::Card(16, 8, page);
    auto* historyHeader = Look::row(8);
    historyHeader->addWidget(Look::label(Look::text("Session History (in-memory only)",
                                                    "Oturum Geçmişi (yalnızca bellekte)", language),
                                         Look::font(Look::caption, QFont::Bold), VornGlassTokens::textSecondary(),
                                         m_historyCard));
    historyHeader->addStretch(1);
    m_clear = Look::glassButton(Look::text("Clear", "Temizle", language), false, m_historyCard, Look::caption2);
    // Clears the stored values first and then redraws. rebuildHistory() finds the list empty and
    // hides the whole card, this button included.
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_state.clearHistory();
        refresh();
    });
    historyHeader->addWidget(m_clear);
    m_historyCard->column()->addLayout(historyHeader);
    // An empty layout that rebuildHistory() fills and empties. The header row lies outside it, so
    // the title and the clear button stay when the rows are replaced.
    m_historyRows = new QVBoxLayout;
    m_historyRows->setSpacing(6);
    m_historyCard->column()->addLayout(m_historyRows);
    column->addWidget(m_historyCard);
    column->addStretch(1);
    // Comes last because refresh() and the methods it calls use the mode switch, value view,
    // meter, both panels, their controls and the history layout without testing for null.
    refresh();
}

// Builds the length slider and five check boxes. No starting values are set here: the label is
// empty and the boxes unchecked until refresh() fills them from the state.
QWidget* PasswordGeneratorView::passwordControls(QWidget* parent)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* lengthRow = Look::row(10);
    m_lengthLabel = Look::label(QString(), Look::font(Look::callout, QFont::DemiBold), VornGlassTokens::textPrimary(), panel);
    lengthRow->addWidget(m_lengthLabel, 1);
    m_length = generatorSlider(static_cast<int>(PasswordGeneratorOptions::minimumLength), maximumSliderLength,
                               lengthSliderWidth, panel);
    m_length->setAccessibleName(Look::text("Length", "Uzunluk", language));
    // Connected after generatorSlider() has set the range. refreshOptions() blocks the slider's
    // signals while it sets the value, so this handler runs for the user's moves and not for the
    // page's own updates.
    connect(m_length, &QSlider::valueChanged, this, [this](int value) {
        // Every value the slider sets makes a new one, also when dragging across many.
        PasswordGeneratorOptions options = m_state.passOptions();
        options.length = value;
        m_state.setPassOptions(options);
        refresh();
    });
    lengthRow->addWidget(m_length);
    column->addLayout(lengthRow);

    auto* flowHost = new QWidget(panel);
    auto* flow = new VornRiverLayout(flowHost, 16, 10);
    flow->setContentsMargins(0, 0, 0, 0);
    const QString titles[] = {QStringLiteral("A–Z"), QStringLiteral("a–z"), QStringLiteral("0–9"),
                              QStringLiteral("!@#$%"),
                              Look::text("Exclude Ambiguous (0O1lI)", "Karışanları Hariç Tut (0O1lI)", language)};
    // On a rebuild the vector still points at the boxes of the old content. Clearing it first
    // keeps the indexes at 0 to 4 and in step with the flags.
    m_passToggles.clear();
    for (int i = 0; i < 5; ++i) {
        auto* toggle = new QCheckBox(titles[i], flowHost);
        styleGeneratorCheckBox(toggle);
        toggle->setAccessibleName(titles[i]);
        // Uses clicked rather than toggled, because setChecked() in refreshOptions() emits toggled
        // but not clicked. With toggled, a redraw would be taken for a choice by the user and
        // write to the state again.
        connect(toggle, &QCheckBox::clicked, this, [this, i](bool on) {
            PasswordGeneratorOptions options = m_state.passOptions();
            // The table points into this call's own copy of the options, so it has to be made
            // inside the handler. Its order must match the titles above and the flags in
            // refreshOptions(): the third box has i = 2 and sets includeDigits.
            bool* flags[] = {&options.includeUppercase, &options.includeLowercase, &options.includeDigits,
                             &options.includeSymbols, &options.excludeAmbiguous};
            *flags[i] = on;
            m_state.setPassOptions(options);
            refresh();
        });
        flow->addWidget(toggle);
        m_passToggles.push_back(toggle);
    }
    column->addWidget(flowHost);
    return panel;
}

// Builds the word count slider, the two pickers and the two check boxes for passphrases. As with
// the password panel, the values shown come later from refreshOptions().
QWidget* PasswordGeneratorView::passphraseControls(QWidget* parent)
{
    const VornLanguage language = m_settingsAndLinks.language();
    auto* panel = new QWidget(parent);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* countRow = Look::row(10);
    m_wordCountLabel = Look::label(QString(), Look::font(Look::callout, QFont::DemiBold), VornGlassTokens::textPrimary(), panel);
    countRow->addWidget(m_wordCountLabel, 1);
    m_wordCount = generatorSlider(static_cast<int>(PassphraseGeneratorOptions::minimumWordCount),
                                  static_cast<int>(PassphraseGeneratorOptions::maximumWordCount), wordCountSliderWidth,
                                  panel);
    m_wordCount->setAccessibleName(Look::text("Word Count", "Kelime Sayısı", language));
    connect(m_wordCount, &QSlider::valueChanged, this, [this](int value) {
        PassphraseGeneratorOptions options = m_state.phraseOptions();
        options.wordCount = value;
        m_state.setPhraseOptions(options);
        refresh();
    });
    countRow->addWidget(m_wordCount);
    column->addLayout(countRow);

    auto* pickers = new QWidget(panel);
    auto* pickerFlow = new VornRiverLayout(pickers, 16, 10);
    pickerFlow->setContentsMargins(0, 0, 0, 0);
    // Makes one caption with its combo box and adds the pair as a single widget, so the flow
    // layout moves both together when it wraps. The combo parameter is a reference to a member
    // pointer, which is how m_wordList and m_separator get set.
    const auto picker = [&](const QString& caption, QComboBox*& combo) {
        auto* box = new QWidget(pickers);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(Look::label(caption, Look::font(Look::callout), VornGlassTokens::textPrimary(), box));
        combo = new QComboBox(box);
        Look::styleComboBox(combo);
        combo->setFixedWidth(generatorPickerWidth);
        combo->setAccessibleName(caption);
        line->addWidget(combo);
        pickerFlow->addWidget(box);
    };
    picker(Look::text("Wordlist", "Kelime Listesi", language), m_wordList);
    m_wordList->addItem(QStringLiteral("English"), static_cast<int>(VornLanguage::en));
    m_wordList->addItem(QStringLiteral("Türkçe"), static_cast<int>(VornLanguage::tr));
    // Reads the index, not the item's data, so English must stay at 0 and Turkish at 1, here and
    // in refreshOptions(). The choice is the language of the words and is separate from that of
    // the page. activated fires for the user's choice, not for setCurrentIndex().
    connect(m_wordList, &QComboBox::activated, this, [this](int index) {
        PassphraseGeneratorOptions options = m_state.phraseOptions();
        options.language = index == 0 ? VornLanguage::en : VornLanguage::tr;
        m_state.setPhraseOptions(options);
        refresh();
    });
    picker(Look::text("Separator", "Ayırıcı", language), m_separator);
    // The first text is what the list shows, the second the separator itself. The handler and
    // refreshOptions() work with the data, so the wording can change freely, and "Space" stands
    // for a single blank.
    m_separator->addItem(QStringLiteral("- (Hyphen)"), QStringLiteral("-"));
    m_separator->addItem(QStringLiteral(". (Dot)"), QStringLiteral("."));
    m_separator->addItem(QStringLiteral("_ (Underscore)"), QStringLiteral("_"));
    m_separator->addItem(QStringLiteral("Space"), QStringLiteral(" "));
    connect(m_separator, &QComboBox::activated, this, [this](int index) {
        PassphraseGeneratorOptions options = m_state.phraseOptions();
        options.separator = m_separator->itemData(index).toString().toStdString();
        m_state.setPhraseOptions(options);
        refresh();
    });
    column->addWidget(pickers);

    auto* toggles = Look::row(20);
    m_capitalize = new QCheckBox(Look::text("Capitalize Words", "Baş Harfleri Büyüt", language), panel);
    m_appendNumber = new QCheckBox(Look::text("Append Number", "Sayı Ekle", language), panel);
    for (QCheckBox* toggle : {m_capitalize, m_appendNumber}) {
        styleGeneratorCheckBox(toggle);
        toggle->setAccessibleName(toggle->text());
        toggles->addWidget(toggle);
    }
    connect(m_capitalize, &QCheckBox::clicked, this, [this](bool on) {
        PassphraseGeneratorOptions options = m_state.phraseOptions();
        options.capitalize = on;
        m_state.setPhraseOptions(options);
        refresh();
    });
    connect(m_appendNumber, &QCheckBox::clicked, this, [this](bool on) {
        PassphraseGeneratorOptions options = m_state.phraseOptions();
        options.appendNumber = on;
        m_state.setPhraseOptions(options);
        refresh();
    });
    toggles->addStretch(1);
    column->addLayout(toggles);
    return panel;
}

void PasswordGeneratorView::regenerate()
{
    m_state.regenerate();
    refresh();
}

// Copies the state onto the widgets and makes no new value, so it may be called at any time after
// build(). Handlers call it after changing the state, and outside code that changes the state
// through uiState() has to do the same.
void PasswordGeneratorView::refresh()
{
    const VornLanguage language = m_settingsAndLinks.language();
    m_mode->setCurrent(m_state.mode() == Mode::password ? 0 : 1);
    const QString value = QString::fromStdString(m_state.generated());
    // setPlainText() drops the selection and the cursor position even for equal text. Skipping it
    // keeps a selection alive through a refresh that leaves the value alone, such as clearing the
    // history.
    if (m_value->toPlainText() != value) {
        m_value->setPlainText(value);
    }
    m_strength->setResult(PasswordStrengthAnalyzer::analyze(m_state.generated()));
    refreshOptions();
    m_passwordPanel->setVisible(m_state.mode() == Mode::password);
    m_passphrasePanel->setVisible(m_state.mode() == Mode::passphrase);
    const std::string length = std::to_string(m_state.passOptions().length);
    m_lengthLabel->setText(Look::text("Length: " + length + " characters", "Uzunluk: " + length + " karakter", language));
    const std::string words = std::to_string(m_state.phraseOptions().wordCount);
    m_wordCountLabel->setText(Look::text("Word Count: " + words, "Kelime Sayısı: " + words, language));
    rebuildHistory();
}

// Sets each control from the stored options, so what is shown is what the state accepted rather
// than what was clicked. None of these calls may lead back into a handler, or a redraw would
// change the state.
void PasswordGeneratorView::refreshOptions()
{
    const PasswordGeneratorOptions& pass = m_state.passOptions();
    const PassphraseGeneratorOptions& phrase = m_state.phraseOptions();
    // Sliders emit valueChanged for setValue() too, so their signals are held back until the
    // method returns. The check boxes and pickers need no blocker, as their handlers listen to
    // clicked and activated, which only user action raises.
    const QSignalBlocker blockLength(m_length);
    const QSignalBlocker blockCount(m_wordCount);
    m_length->setValue(static_cast<int>(pass.length));
    m_wordCount->setValue(static_cast<int>(phrase.wordCount));
    // Same order as the boxes made in passwordControls(). The loop runs over the boxes, so there
    // must never be more of them than flags.
    const bool flags[] = {pass.includeUppercase, pass.includeLowercase, pass.includeDigits, pass.includeSymbols,
                          pass.excludeAmbiguous};
    for (std::size_t i = 0; i < m_passToggles.size(); ++i) {
        m_passToggles[i]->setChecked(flags[i]);
    }
    m_wordList->setCurrentIndex(phrase.language == VornLanguage::tr ? 1 : 0);
    // findData() gives -1 for a separator that is not in the list, which would leave the box
    // blank. max() turns that into 0, so the first entry is shown; the state keeps its own
    // separator.
    m_separator->setCurrentIndex(std::max(0, m_separator->findData(QString::fromStdString(phrase.separator))));
    m_capitalize->setChecked(phrase.capitalize);
    m_appendNumber->setChecked(phrase.appendNumber);
}

// Makes all rows again from the state's history, in the order the state gives them. The card is
// hidden while there are none.
void PasswordGeneratorView::rebuildHistory()
{
    Look::clearLayout(m_historyRows);
    // These pointers belong to the rows just taken out, so they go too. Afterwards the button at
    // index i again belongs to entry i.
    m_historyCopies.clear();
    m_historyCard->setVisible(!m_state.history().empty());
    for (const std::string& entry : m_state.history()) {
        auto* line = new QWidget(m_historyCard);
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(8);
        layout->addWidget(new KeloElidedLabel(QString::fromStdString(entry), Look::font(Look::caption, QFont::Normal, true),
                                              VornGlassTokens::textPrimary(), Qt::ElideRight, line),
                          1);
        VornGlassButton* copy = Look::glassButton(Look::withSymbol("doc.on.doc", QString()).trimmed(), false, line,
                                                  Look::caption);
        copy->setAccessibleName(Look::text("Copy", "Kopyala", m_settingsAndLinks.language()));
        // The copy's label is the same in every language here.
        connect(copy, &QPushButton::clicked, this, [this, entry] { m_context.copySecret(entry, "Generated Secret"); });
        layout->addWidget(copy);
        m_historyCopies.push_back(copy);
        m_historyRows->addWidget(line);
    }
}

// Puts the current value into a fresh login item and opens the editor on it. Nothing is stored
// here; the item is only handed to the editor sheet.
void PasswordGeneratorView::saveAsVaultItem()
{
    VaultItem item = VaultItem::makeNew(VaultItemKind::login, "New Generated Secret", SecretEnvironment::personal,
                                        *m_context.clock(), *m_context.random());
    item.password = m_state.generated();
    m_editorSheet.setEditingItem(item);
    m_editorSheet.setDraftNewItemKind(VaultItemKind::login);
    // The sheet is opened last, so that the item and its kind are already in place when it
    // appears.
    m_editorSheet.setShowItemEditorSheet(true);
}
