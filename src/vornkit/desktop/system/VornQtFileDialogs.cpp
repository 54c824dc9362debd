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

void VornQtFileDialogs::configureSaveDialog(QFileDialog& dialog, const SaveRequest& request)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(QString::fromStdString(request.title));
    const QString filter = nameFilterText(request.nameFilters);
    if (!filter.isEmpty())
        dialog.setNameFilter(filter);
    if (request.showsHiddenFiles)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    if (!request.proposedName.empty())
        dialog.selectFile(QString::fromStdString(request.proposedName));
}

std::optional<std::filesystem::path> VornQtFileDialogs::chooseSaveLocation(const SaveRequest& request)
{
    // A dialog object rather than the static call: only it takes the hidden-files filter.
    QFileDialog dialog(m_parent);
    configureSaveDialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::nullopt : pathOf(chosen.front());
}
