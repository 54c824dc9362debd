/*
 * Checks that text of unknown content reads as written wherever a widget shows it: in tooltips and
 * accessible descriptions, in labels that Qt searches for mnemonics, and in item rows. The tooltip
 * tests look at what a tooltip displays, not at the markup set on the widget. The mnemonic tests
 * turn the escaped form back into shown text and also hand it to real buttons. The item tests are
 * tables of raw bytes with the expected string for the one-line, the many-line and the preview
 * form, where control and direction characters must come out as visible escapes.
 */
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QFontMetricsF>
#include <QLabel>
#include <QKeySequence>
#include <QApplication>
#include <QFontMetrics>
#include <QPushButton>
#include <QToolTip>
#include <gtest/gtest.h>

#include "DesignTestSupport.h"
#include "VornQtTestSupport.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/desktop/design/VornWidgetText.h"

namespace {

class VornWidgetTextTest : public ::testing::Test {
protected:
    // Labels, buttons and font metrics need the application object, so it is asked for before any
    // test body runs.
    void SetUp() override { DesignTestSupport::application(); }
};

TEST_F(VornWidgetTextTest, ToolTipsShowHostileTextLiterallyAndLoadNoImage)
{
    // Covers tags Qt would take for rich text, entities that must not be decoded, and double
    // blanks and a line break that markup would fold into one blank. The last two have little or
    // nothing to escape and must come through unharmed as well.
    const std::vector<QString> texts = {
        QStringLiteral("<b>BOLD</b><img src=x>"),
        QStringLiteral("/home/u/<h1>HEAD/vault.vornvault"),
        QStringLiteral("&lt;b&gt; is no tag"),
        QStringLiteral("<!DOCTYPE html><p>x</p>"),
        QStringLiteral("two  spaces\nand a line &amp; \"quotes\" 'too'"),
        QStringLiteral("Thermals & Fan"),
        QStringLiteral("plain"),
    };
    QLabel label(QStringLiteral("shown"));
    QAction action(QStringLiteral("entry"));
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        VornWidgetText::setPlainToolTip(label, text);
        VornWidgetText::setPlainToolTip(action, text);
        // The widget and the action go through different overloads, and both must give the same
        // result.
        for (const QString& toolTip : {label.toolTip(), action.toolTip()}) {
            const VornQtTestSupport::ShownToolTip shown = VornQtTestSupport::shownToolTip(toolTip);
            EXPECT_EQ(shown.text, text);
            EXPECT_FALSE(shown.holdsImage);
        }
        // What a screen reader hears is the text itself, not the tooltip's markup.
        QAccessibleInterface* heard = QAccessible::queryAccessibleInterface(&label);
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->text(QAccessible::Description), text);
    }
    // An empty text has to clear what the loop left behind, tooltip and description alike; empty
    // markup would still count as a tooltip.
    VornWidgetText::setPlainToolTip(label, QString());
    EXPECT_TRUE(label.toolTip().isEmpty());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&label)->text(QAccessible::Description).isEmpty());
}

// A very long title in a tooltip wraps to Qt's tooltip width, also when it has no blanks, and still reads as
// written.
TEST_F(VornWidgetTextTest, ToolTipsOfLongTextsWrapToASaneWidth)
{
    // Ten characters a round, so the loop stops at 260. The blank at the end is part of the text
    // and has to survive the comparison below.
    std::string words;
    while (words.size() < 256) {
        words += "Analytics ";
    }
    // One text with blanks to break at, one unbroken run, and a path whose long middle part offers
    // no blank either.
    const std::vector<QString> texts = {QString::fromStdString(words), QString(256, QLatin1Char('W')),
                                        QStringLiteral("/home/ada/") + QString(300, QLatin1Char('x')) +
                                            QStringLiteral(".vornvault")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        QLabel label;
        VornWidgetText::setPlainToolTip(label, text);
        const QString toolTip = label.toolTip();
        EXPECT_EQ(VornQtTestSupport::shownToolTip(toolTip).text, text);
        // Only a tooltip that is really shown has a laid-out size to measure.
        QToolTip::showText(QPoint(20, 20), toolTip);
        QWidget* tip = nullptr;
        // Qt keeps its tooltip label private, so it is looked up among the top-level windows by
        // its object name.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("qtooltip_label") && widget->isVisible()) {
                tip = widget;
            }
        }
        ASSERT_NE(tip, nullptr);
        // Eighty average characters plus 40 pixels for margins: at an average width of 7 pixels
        // the limit is 600.
        const int saneWidth = QFontMetrics(tip->font()).averageCharWidth() * 80 + 40;
        EXPECT_LE(tip->width(), saneWidth);
        // More than two line heights shows that the text was wrapped, not cut off to fit the
        // width.
        EXPECT_GT(tip->height(), 2 * QFontMetrics(tip->font()).height());
        QToolTip::hideText();
    }
}

TEST_F(VornWidgetTextTest, EscapedMnemonicsRegisterNoShortcutAndShowTheTextAsWritten)
{
    // An ampersand before a blank, before a letter, doubled and at the very end, since Qt reads
    // each of these differently. For "A&&B" to be shown as written, its escaped form needs four
    // ampersands.
    const std::vector<QString> texts = {QStringLiteral("Thermals & Fan"), QStringLiteral("Virtual Memory & VornHeap Pools"),
                                        QStringLiteral("&Open"),          QStringLiteral("A&&B"),
                                        QStringLiteral("ends with &"),    QStringLiteral("no ampersand")};
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString escaped = VornWidgetText::escapedMnemonic(text);
        EXPECT_TRUE(QKeySequence::mnemonic(escaped).isEmpty());
        EXPECT_EQ(VornWidgetText::shownMnemonicText(escaped), text);
        QPushButton button(escaped);
        EXPECT_TRUE(button.shortcut().isEmpty());
    }
    // The direct case for the way back: the lone ampersand before "Save" and the one at the end
    // disappear, and the pair becomes one.
    EXPECT_EQ(VornWidgetText::shownMnemonicText(QStringLiteral("&Save && Close&")), QStringLiteral("Save & Close"));
}

// The self-drawn buttons size themselves to the text as shown: one "&", not the two of the mnemonic form.
TEST_F(VornWidgetTextTest, DesignButtonsMeasureTheShownText)
{
    const QString text = QStringLiteral("Work & Play");
    VornGlassButton escaped(VornWidgetText::escapedMnemonic(text));
    // Braces, because with round brackets this would declare a function instead of a button.
    VornGlassButton bare{QString()};
    EXPECT_TRUE(escaped.shortcut().isEmpty());
    // Subtracting the button without text cancels the padding and leaves the width of the text
    // alone. The tolerance of one pixel allows for rounding to whole pixels, but not for a second
    // ampersand.
    EXPECT_NEAR(escaped.sizeHint().width() - bare.sizeHint().width(),
                QFontMetricsF(escaped.font()).horizontalAdvance(text), 1.0);
    VornPrimaryButton primary(VornWidgetText::escapedMnemonic(text));
    EXPECT_TRUE(primary.shortcut().isEmpty());
}

TEST_F(VornWidgetTextTest, ItemTextSpellsOutControlsAndBidiCharactersAndIsolatesRightToLeftText)
{
    // U+2068 and U+2069, first strong isolate and its end. In the expected strings they are real
    // characters put around the text, whereas the same characters inside the input must be spelled
    // out.
    const QString fsi(QChar(0x2068));
    const QString pdi(QChar(0x2069));
    struct Case {
        const char* name;
        std::string text;
        QString line;
        QString lines;
    };
    const std::vector<Case> cases = {
        {"plain", "GitHub", QStringLiteral("GitHub"), QStringLiteral("GitHub")},
        {"Turkish", "Şifre ığüö", QStringLiteral("Şifre ığüö"), QStringLiteral("Şifre ığüö")},
        {"override", "RTL \u202e" "evil.exe\u202c", QStringLiteral("RTL \\u202eevil.exe\\u202c"),
         QStringLiteral("RTL \\u202eevil.exe\\u202c")},
        {"override before a user name", "\u202e" "admin", QStringLiteral("\\u202eadmin"), QStringLiteral("\\u202eadmin")},
        {"isolates", "a\u2066b\u2067c\u2068d\u2069", QStringLiteral("a\\u2066b\\u2067c\\u2068d\\u2069"),
         QStringLiteral("a\\u2066b\\u2067c\\u2068d\\u2069")},
        {"controls", "line\nbreak\x1b[2J\xc2\x9b", QStringLiteral("line\\x0abreak\\x1b[2J\\u009b"),
         QStringLiteral("line\nbreak\\x1b[2J\\u009b")},
        {"line separators", "a\u2028b\u2029c", QStringLiteral("a\\u2028b\\u2029c"),
         QStringLiteral("a\\u2028b\\u2029c")},
        {"not UTF-8", "a\xff", QStringLiteral("a\\xff"), QStringLiteral("a\\xff")},
        {"right-to-left", "שלום 1", fsi + QStringLiteral("שלום 1") + pdi, fsi + QStringLiteral("שלום 1") + pdi},
        {"right-to-left with an override", "abc \u202b" "مرحبا", fsi + QStringLiteral("abc \\u202bمرحبا") + pdi,
         fsi + QStringLiteral("abc \\u202bمرحبا") + pdi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornWidgetText::itemText(c.text), c.line);
        EXPECT_EQ(VornWidgetText::itemLines(c.text), c.lines);
    }
}

// A one-line preview of a value that spans lines reads as one line of words: each line break is one space, every
// other control stays spelled out.
TEST_F(VornWidgetTextTest, ItemPreviewShowsLineBreaksAsSpaces)
{
    struct Case {
        const char* name;
        std::string text;
        QString preview;
    };
    // Carriage return plus line feed is one break and gives one space, while two line feeds give
    // two. A tab is no line break and stays \x09. The bytes E2 80 are how U+2028 begins, but cut
    // short they must be shown as bytes, not taken for a separator.
    const std::vector<Case> cases = {
        {"line feed", "Wifi: G\nAlarm: 4711", QStringLiteral("Wifi: G Alarm: 4711")},
        {"carriage return and line feed", "a\r\nb", QStringLiteral("a b")},
        {"carriage return", "a\rb", QStringLiteral("a b")},
        {"two line feeds", "a\n\nb", QStringLiteral("a  b")},
        {"line and paragraph separators", "a\u2028b\u2029c", QStringLiteral("a b c")},
        {"other controls", "a\tb\x1b[2J\x07", QStringLiteral("a\\x09b\\x1b[2J\\x07")},
        {"override", "x\u202eexe.txt", QStringLiteral("x\\u202eexe.txt")},
        {"broken sequence", "a\xe2\x80", QStringLiteral("a\\xe2\\x80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VornWidgetText::itemPreview(c.text), c.preview);
    }
}

} // namespace
