#include "vornkit/desktop/design/VornWidgetText.h"

#include <algorithm>

#include "vornkit/utilities/VornVisibleText.h"

namespace VornWidgetText {

namespace {

constexpr QChar firstStrongIsolate(0x2068);
constexpr QChar popDirectionalIsolate(0x2069);

bool holdsRightToLeft(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    return std::any_of(scalars.begin(), scalars.end(), [](uint scalar) {
        const QChar::Direction direction = QChar::direction(scalar);
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
    });
}

QString isolated(const std::string& visible)
{
    const QString text = QString::fromStdString(visible);
    return holdsRightToLeft(text) ? firstStrongIsolate + text + popDirectionalIsolate : text;
}

} // namespace

QString plainToolTip(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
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

QString itemLines(std::string_view utf8)
{
    return isolated(VornVisibleText::lines(utf8));
}

} // namespace VornWidgetText
