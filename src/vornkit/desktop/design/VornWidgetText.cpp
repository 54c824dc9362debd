/*
 * Prepares strings for widgets: literal tooltips, mnemonic labels and item text. The item
 * functions first let VornVisibleText spell out control characters and then isolate right-to-left
 * text. Tooltips first gain break points and are then escaped and wrapped in markup. No state is
 * kept between calls.
 */
#include "vornkit/desktop/design/VornWidgetText.h"

#include <algorithm>

#include <QAction>
#include <QList>
#include <QTextBoundaryFinder>
#include <QWidget>

#include "vornkit/utilities/VornVisibleText.h"

namespace VornWidgetText {

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

bool holdsRightToLeft(const QString& text)
{
    // Full code points are tested because a right-to-left letter beyond the first 65,536 is stored
    // as two surrogates, which have no such direction by themselves. Arabic digits (DirAN) count
    // too.
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) {
        const QChar::Direction direction = QChar::direction(scalar);
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
    });
}

QString isolated(const std::string& visible)
{
    const QString text = QString::fromStdString(visible);
    // The isolate pair goes on last, since VornVisibleText would spell out these two characters as
    // well.
    return holdsRightToLeft(text) ? firstStrongIsolate + text + popDirectionalIsolate : text;
}

// Qt wraps a tooltip only between words, so a long run without blanks (a token, a path, a title of one word)
// would stay one line as wide as itself: such runs get a zero-width break opportunity between their characters.
QString breakableRuns(const QString& text)
{
    constexpr qsizetype longestUnbrokenRun = 24;
    constexpr QChar zeroWidthSpace(0x200B);
    QString out;
    out.reserve(text.size());
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    qsizetype run = 0;
    // Steps by grapheme, so a break never separates a letter from its combining mark. A run of 30
    // graphemes keeps its first 24 together and gets a break before each of the last six; a blank
    // starts the count again.
    for (qsizetype end = graphemes.toNextBoundary(); end != -1; end = graphemes.toNextBoundary()) {
        const QString grapheme = text.mid(start, end - start);
        if (grapheme.front().isSpace()) {
            run = 0;
        } else if (++run > longestUnbrokenRun) {
            out += zeroWidthSpace;
        }
        out += grapheme;
        start = end;
    }
    return out;
}

QString plainToolTip(const QString& text)
{
    // Returns no markup for an empty text, as an empty paragraph would still count as a tooltip.
    if (text.isEmpty()) {
        return {};
    }
    // Escaping comes after the break points are added; the other way round, a break could land
    // inside an entity such as "&amp;" and spoil it.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + breakableRuns(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace

void setPlainToolTip(QWidget& widget, const QString& text)
{
    widget.setToolTip(plainToolTip(text));
    // Takes the original text, without the zero-width spaces and the markup.
    widget.setAccessibleDescription(text);
}

void setPlainToolTip(QAction& action, const QString& text)
{
    action.setToolTip(plainToolTip(text));
}

QString escapedMnemonic(const QString& text)
{
    QString escaped = text;
    return escaped.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString shownMnemonicText(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // Skips the ampersand and copies whatever follows it: "&File" gives "File" and "A&&B"
            // gives "A&B". An ampersand at the very end has nothing after it and is dropped.
            ++i;
            if (i == text.size()) {
                break;
            }
        }
        shown += text[i];
    }
    return shown;
}

QString itemText(std::string_view utf8)
{
    return isolated(VornVisibleText::line(utf8));
}

QString itemPreview(std::string_view utf8)
{
    return isolated(VornVisibleText::preview(utf8));
}

QString itemLines(std::string_view utf8)
{
    return isolated(VornVisibleText::lines(utf8));
}

} // namespace VornWidgetText
