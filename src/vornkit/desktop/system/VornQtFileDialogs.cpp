#include "vornkit/desktop/system/VornQtFileDialogs.h"

#include <QFileDialog>
#include <QStringList>

namespace {

std::optional<std::filesystem::path> pathOf(const QString& chosen)
{
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

} // namespace

VornQtFileDialogs::VornQtFileDialogs(QWidget* parent)
    : m_parent(parent)
{
}

QString VornQtFileDialogs::nameFilterText(const std::vector<std::string>& patterns)
{
    QStringList accepted;
    for (const std::string& pattern : patterns) {
        const QString text = QString::fromStdString(pattern).trimmed();
        // Brackets, separators and spaces would change the filter's own syntax.
        if (!text.isEmpty() && !text.contains(QLatin1Char('(')) && !text.contains(QLatin1Char(')')) &&
            !text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char(' ')))
            accepted.push_back(text);
    }
    if (accepted.isEmpty())
        return {};
    return QStringLiteral("Files (%1)").arg(accepted.join(QLatin1Char(' ')));
}

std::optional<std::filesystem::path> VornQtFileDialogs::chooseFile(const OpenRequest& request)
{
    const QString title = QString::fromStdString(request.title);
    if (request.chooseFolders)
        return pathOf(QFileDialog::getExistingDirectory(m_parent, title));
    return pathOf(QFileDialog::getOpenFileName(m_parent, title, {}, nameFilterText(request.nameFilters)));
}

std::optional<std::filesystem::path> VornQtFileDialogs::chooseSaveLocation(const SaveRequest& request)
{
    return pathOf(QFileDialog::getSaveFileName(m_parent, QString::fromStdString(request.title),
                                               QString::fromStdString(request.proposedName),
                                               nameFilterText(request.nameFilters)));
}
