/*
 * Builds the widgets the item editor's sections are laid out from, and carries text between those
 * widgets and the draft. The makers return styled widgets under an object name; buttons start
 * without text, which the sections fill in through setButtonText(). Both setText() overloads take
 * the same path: replace the shown text only if it differs, look for direction controls, then
 * create, show or hide the single warning mark kept under hiddenMarksName. secretText() and
 * replaceSecret() serve the way back into the draft and wipe the text they replace or pass on.
 */
#include "kelo/app/views/editor/VaultItemEditorControls.h"

#include <QtGui/QAction>
#include <QtGui/QPainter>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassCard.h"
#include "vornkit/desktop/design/VornGlassInputField.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornSecretField.h"
#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace VaultItemEditorControls {

using KeloStudioStyle::css;

QLabel* fieldLabel(const QString& text, QWidget* parent)
{
    QLabel* label = KeloStudioStyle::plainLabel(text, KeloStudioStyle::font(KeloStudioStyle::caption, QFont::DemiBold),
                                                VornGlassTokens::textSecondary(), parent);
    return label;
}

VornGlassCard* sectionCard(int spacing, QWidget* parent)
{
    auto* card = new VornGlassCard(sectionPadding, sectionCornerRadius, parent);
    card->contentLayout()->setSpacing(spacing);
    // Keeps the rows together at the top when the card is given more height than they need.
    card->contentLayout()->setAlignment(Qt::AlignTop);
    return card;
}

QLineEdit* lineEdit(const QString& objectName, const QString& placeholder, double monospacedPoints, QWidget* parent)
{
    // Every field of the editor may hold a secret (a password, a card number, a .env value), so every one wipes
    // what it held.
    auto* field = new VornSecretLineEdit(parent);
    field->setObjectName(objectName);
    vornGlassInputField(field);
    // The monospaced rule is appended to the sheet the field already has, so the glass style must
    // be applied first; setting the rule alone would replace that sheet. With 0 points the field
    // keeps its glass font.
    if (monospacedPoints > 0) {
        field->setStyleSheet(field->styleSheet() +
                             QStringLiteral(" QLineEdit { font-family: monospace; font-size: %1pt; }")
                                 .arg(monospacedPoints));
    }
    setPlaceholder(field, placeholder);
    return field;
}

QPlainTextEdit* textEditor(const QString& objectName, double monospacedPoints, double groundOpacity, QWidget* parent)
{
    auto* editor = new QPlainTextEdit(parent);
    editor->setObjectName(objectName);
    // Tab moves on to the next control instead of typing a tab character, so keyboard users can
    // leave the editor.
    editor->setTabChangesFocus(true);
    // The opacity, from 0 to 1, becomes an alpha cut to a whole number: 0.28 * 255 is 71.4, so 71.
    // The arg() with two texts fills %1 and %2 together and leaves %3 for the font size in the
    // second call.
    editor->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; border: none; border-radius: 8px; "
                                         "padding: 6px; color: %2; font-family: monospace; font-size: %3pt; }")
                              .arg(css(QColor(0, 0, 0, static_cast<int>(groundOpacity * 255))),
                                   css(VornGlassTokens::textPrimary()))
                              .arg(monospacedPoints));
    return editor;
}

// The layout has no parent when it is returned; it gets its owner when the caller adds it to
// another layout. The stretch takes the spare width, which pushes the trailing controls to the far
// edge in the order given.
QHBoxLayout* headerRow(QLabel* caption, std::initializer_list<QWidget*> trailing)
{
    auto* header = new QHBoxLayout();
    header->addWidget(caption);
    header->addStretch(1);
    for (QWidget* control : trailing) {
        header->addWidget(control);
    }
    return header;
}

QWidget* labelled(QLabel* label, QWidget* field, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(labelledFieldSpacing);
    layout->addWidget(label);
    layout->addWidget(field);
    // A name given earlier wins over the caption. A caption that is still empty, as with the ones
    // a section translates later in its refresh, gives no name here, so the section has to supply
    // one itself.
    if (field->accessibleName().isEmpty() && !label->text().isEmpty()) {
        field->setAccessibleName(label->text());
    }
    return box;
}

// The button shows a symbol only, and neither a tooltip nor an accessible name is set here; the
// caller has to add them.
QToolButton* symbolButton(const QString& objectName, const QString& symbol, const QColor& colour, int size,
                          QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(VornSymbolIcon::icon(symbol, colour));
    button->setIconSize(QSize(size, size));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 1px; }"));
    return button;
}

// Created without text: setButtonText() supplies it, together with the accessible name, and again
// whenever the language changes the wording.
QPushButton* glassButton(const QString& objectName, bool active, QWidget* parent)
{
    auto* button = new VornGlassButton(QString(), parent);
    button->setObjectName(objectName);
    button->setActive(active);
    button->setFont(KeloStudioStyle::font(KeloStudioStyle::caption2 + 1, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QPushButton* primaryButton(const QString& objectName, QWidget* parent)
{
    auto* button = new VornPrimaryButton(QString(), parent);
    button->setObjectName(objectName);
    button->setFont(KeloStudioStyle::font(KeloStudioStyle::caption2 + 1, QFont::DemiBold));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QCheckBox* bareToggle(const QString& objectName, QWidget* parent)
{
    auto* toggle = new QCheckBox(parent);
    toggle->setObjectName(objectName);
    toggle->setCursor(Qt::PointingHandCursor);
    return toggle;
}

namespace {

// A pop-up picker whose style sheet hides the platform's arrow: it draws the chevron itself.
class EditorPicker final : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    // The base class paints first, so the chevron lands on top of the finished box.
    void paintEvent(QPaintEvent* event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        constexpr double chevronSide = 10;
        constexpr double chevronInset = 9;
        // Centred vertically and measured from the right edge. In a picker 100 wide and 28 high
        // the chevron starts at x = 100 - 9 - 10 = 81 and y = (28 - 10) / 2 = 9.
        const QRectF chevron(width() - chevronInset - chevronSide, (height() - chevronSide) / 2, chevronSide,
                             chevronSide);
        VornSymbolIcon::paint(painter, chevron, QStringLiteral("chevron.down"), VornGlassTokens::textSecondary());
    }
};

// The height of a glass line edit, so pickers beside fields line up with them.
int editorFieldHeight()
{
    // Measured once, on the first call, and reused from then on. The probe is a real widget, so
    // the application object must exist before the first picker is made.
    static const int height = [] {
        QLineEdit probe;
        vornGlassInputField(&probe);
        // The style sheet counts towards the size hint only once the widget is polished, which
        // otherwise happens when it is first shown; the probe never is.
        probe.ensurePolished();
        return probe.sizeHint().height();
    }();
    return height;
}

} // namespace

QComboBox* picker(const QString& objectName, QWidget* parent)
{
    auto* combo = new EditorPicker(parent);
    combo->setMinimumHeight(editorFieldHeight());
    combo->setObjectName(objectName);
    // The right padding of 26px keeps long entries clear of the chevron, which takes up the last
    // 10 + 9 = 19 pixels. %3 stands twice in the sheet, and arg() fills both places with the same
    // text colour.
    combo->setStyleSheet(QStringLiteral("QComboBox { background-color: %1; border: 1px solid %2; border-radius: 7px; "
                                        "padding: 4px 26px 4px 8px; color: %3; font-size: 11.5pt; }"
                                        "QComboBox::drop-down { border: none; width: 18px; }"
                                        "QComboBox QAbstractItemView { background-color: #1f2a26; color: %3; "
                                        "selection-background-color: %4; }")
                             .arg(css(VornGlassTokens::surface2()), css(VornGlassTokens::borderSubtle()),
                                  css(VornGlassTokens::textPrimary()), css(VornGlassTokens::surface3())));
    return combo;
}

namespace {

// "U+202E, U+2066": which direction controls a text holds. Names only: the text may be a secret.
QString codePoints(const std::u32string& scalars)
{
    QStringList names;
    for (const char32_t scalar : scalars) {
        // At least four hex digits, padded with zeros: 0x202e becomes "U+202E" and 0x61c becomes
        // "U+061C".
        names.append(QStringLiteral("U+%1").arg(static_cast<uint>(scalar), 4, 16, QLatin1Char('0')).toUpper());
    }
    return names.join(QStringLiteral(", "));
}

// The warning for a field whose text holds direction controls; empty when it holds none.
QString hiddenMarksWarning(const std::string& text)
{
    // An empty result is the signal both setText() overloads use to hide the mark or not create
    // one at all.
    const std::u32string found = VornVisibleText::bidiFormattingIn(text);
    if (found.empty()) {
        return {};
    }
    // The joined strings are temporaries that live until the end of this statement, long enough
    // for localized(), which takes views of them and returns a text of its own.
    return localized("Holds characters that change the direction of the text around them (" +
                         codePoints(found).toStdString() + "): it may look different from what is stored.",
                     "Çevresindeki metnin yönünü değiştiren karakterler içeriyor (" + codePoints(found).toStdString() +
                         "): saklanandan farklı görünebilir.",
                     VornLanguages::current());
}

QIcon hiddenMarksIcon()
{
    return VornSymbolIcon::icon(QStringLiteral("exclamationmark.triangle.fill"), VornGlassTokens::warning());
}

// The mark of a multi-line editor: a warning symbol in its top trailing corner, kept there as it resizes.
class HiddenMarksBadge final : public QLabel {
public:
    static constexpr int side = 16;
    static constexpr int inset = 6;

    explicit HiddenMarksBadge(QPlainTextEdit* editor) : QLabel(editor)
    {
        // setText() finds an existing badge by this name; without it, each call with a warning
        // would add another badge.
        setObjectName(QString::fromUtf8(hiddenMarksName));
        setPixmap(hiddenMarksIcon().pixmap(side, side));
        setFixedSize(side, side);
        // The badge is a child of the editor, so the two are destroyed together and the filter
        // needs no separate removal.
        editor->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The editor already has its new width when the resize event is delivered, so place() can
        // read it straight away.
        if (watched == parent() && event->type() == QEvent::Resize) {
            place();
        }
        // The event is only observed; returning true would keep the editor from handling its own
        // resize.
        return false;
    }

private:
    // For an editor 300 wide this is x = 300 - 16 - 6 = 278, y = 6.
    void place() { move(parentWidget()->width() - side - inset, inset); }
};

// An empty warning clears both texts. Callers come here only once a mark exists, so a field that
// never needed one keeps whatever tooltip it was given elsewhere.
void describeMarks(QWidget* field, const QString& warning)
{
    field->setToolTip(warning);
    field->setAccessibleDescription(warning);
}

} // namespace

void setText(QLineEdit* field, const std::string& text)
{
    // Compared without a copy of either text left behind: this runs at every keystroke.
    VornSecretField::show(*field, text);
    const QString warning = hiddenMarksWarning(text);
    auto* mark = field->findChild<QAction*>(QString::fromUtf8(hiddenMarksName));
    // The mark is made on the first warning and then kept and reused. addAction() makes it a child
    // of the field, which is how the search above meets it at the next call.
    if (mark == nullptr && !warning.isEmpty()) {
        mark = field->addAction(hiddenMarksIcon(), QLineEdit::TrailingPosition);
        mark->setObjectName(QString::fromUtf8(hiddenMarksName));
    }
    if (mark != nullptr) {
        // Runs for an empty warning too, so the mark and its texts go away once the characters are
        // removed.
        mark->setVisible(!warning.isEmpty());
        mark->setToolTip(warning);
        describeMarks(field, warning);
    }
}

void setText(QPlainTextEdit* editor, const std::string& text)
{
    // Compared and set without leaving either text behind: this runs at every keystroke, on notes and keys.
    QString wanted = QString::fromStdString(text);
    QString shown = editor->toPlainText();
    // setPlainText() puts the cursor back at the start and clears the undo history, so it must not
    // run when the editor already shows this text.
    if (shown != wanted) {
        editor->setPlainText(wanted);
    }
    // Both copies are still needed for the comparison and the replacement above, so the wiping
    // comes last and happens whether or not the text changed.
    VornSecretLineEdit::releaseWiped(shown);
    VornSecretLineEdit::releaseWiped(wanted);
    const QString warning = hiddenMarksWarning(text);
    // The badge sits on the editor itself, not on its inner viewport, so the direct children are
    // enough to search.
    QLabel* mark = editor->findChild<QLabel*>(QString::fromUtf8(hiddenMarksName), Qt::FindDirectChildrenOnly);
    if (mark == nullptr && !warning.isEmpty()) {
        mark = new HiddenMarksBadge(editor);
    }
    if (mark != nullptr) {
        // A child created after its parent is on screen stays hidden until it is shown, so a new
        // badge depends on this call as well.
        mark->setVisible(!warning.isEmpty());
        mark->setToolTip(warning);
        describeMarks(editor, warning);
    }
}

// The visible text is adapted so that "&" is not taken as a shortcut marker; the accessible name
// takes the text unchanged, which also lets other code read it back.
void setButtonText(QPushButton* button, const QString& text)
{
    button->setText(KeloStudioStyle::literalButtonText(text));
    button->setAccessibleName(text);
}

void setPlaceholder(QLineEdit* field, const QString& placeholder)
{
    field->setPlaceholderText(placeholder);
}

std::string utf8(const QString& text)
{
    return text.toStdString();
}

VornSecureBuffer secretText(const QPlainTextEdit& editor)
{
    QString shown = editor.toPlainText();
    // Encoded before the wipe below, since the buffer has to be filled while the text is still
    // there.
    VornSecureBuffer text = VornSecretField::encode(shown);
    VornSecretLineEdit::releaseWiped(shown);
    return text;
}

// `text` must not be a view into `held`, which is wiped before `text` is read. Wiping first
// matters because assign() may move to a larger block and release the old one with its contents
// still in it.
void replaceSecret(std::string& held, std::string_view text)
{
    vornSecureWipe(held);
    held.assign(text);
}

QString qtext(const std::string& text)
{
    return QString::fromStdString(text);
}

QString localized(std::string_view en, std::string_view trText, VornLanguage language)
{
    return QString::fromStdString(vornText(en, trText, std::nullopt, language));
}

} // namespace VaultItemEditorControls
