/*
 * Shows the toolkit's open and save dialogs and turns the choice into an optional path. Each
 * dialog runs while a guard object is alive: the guard notes the toolkit's stored folder history
 * beforehand and puts it back afterwards. The guard must therefore be created before the dialog
 * and destroyed after it. Save requests also have their folder, name and filters prepared before
 * the dialog is shown.
 */
#include "vornkit/desktop/system/VornQtFileDialogs.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

#include "vornkit/files/VornPaths.h"
#include "vornkit/language/VornText.h"
#include "vornkit/utilities/VornFileName.h"

namespace {

// Dialogs report cancelling as an empty string, which becomes no path.
std::optional<std::filesystem::path> pathOf(const QString& chosen)
{
    if (chosen.isEmpty())
        return std::nullopt;
    return std::filesystem::path(chosen.toStdString());
}

const QString toolkitOrganisation = QStringLiteral("QtProject");
const QString dialogGroup = QStringLiteral("FileDialog");
const QString historyKey = QStringLiteral("history");
const QString lastVisitedKey = QStringLiteral("lastVisited");

} // namespace

QString VornQtFileDialogs::KeepNoFolderHistory::settingsFile()
{
    return QSettings(QSettings::UserScope, toolkitOrganisation).fileName();
}

VornQtFileDialogs::KeepNoFolderHistory::KeepNoFolderHistory()
{
    QSettings settings(QSettings::UserScope, toolkitOrganisation);
    // Must be noted before the dialog runs, since the destructor decides from it whether to remove
    // the file again.
    m_fileExisted = QFileInfo::exists(settings.fileName());
    settings.beginGroup(dialogGroup);
    // A missing key reads as an invalid QVariant, which later tells the destructor to remove the
    // key instead of restoring it.
    m_history = settings.value(historyKey);
    m_lastVisited = settings.value(lastVisitedKey);
}

VornQtFileDialogs::KeepNoFolderHistory::~KeepNoFolderHistory()
{
    QString file;
    bool empty = false;
    {
        // This inner scope destroys the settings object before the file is removed, so it can't
        // write the file back afterwards.
        QSettings settings(QSettings::UserScope, toolkitOrganisation);
        file = settings.fileName();
        if (!m_fileExisted) {
            // Everything the dialog wrote goes; what another program may have added meanwhile stays.
            settings.remove(dialogGroup);
        } else {
            settings.beginGroup(dialogGroup);
            const auto restore = [&settings](const QString& key, const QVariant& before) {
                if (before.isValid())
                    settings.setValue(key, before);
                else
                    settings.remove(key);
            };
            restore(historyKey, m_history);
            restore(lastVisitedKey, m_lastVisited);
            // Leaving the group matters: `allKeys` below lists only the current group, and the
            // emptiness test has to cover the whole file.
            settings.endGroup();
        }
        // Writes the changes out and picks up those other programs have saved, so the test that
        // follows sees their keys too.
        settings.sync();
        empty = settings.allKeys().isEmpty();
    }
    if (!m_fileExisted && empty)
        QFile::remove(file);
}

VornQtFileDialogs::VornQtFileDialogs(QWidget* parent)
    : m_parent(parent)
{
}

// Patterns that don't fit are skipped, not repaired: `*.txt`, `a b` and ` *.md ` give `Files
// (*.txt *.md)`. With none left the result is empty, which means no filter.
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
    return QStringLiteral("%1 (%2)")
        .arg(QString::fromStdString(vornText("Files", "Dosyalar")), accepted.join(QLatin1Char(' ')));
}

std::optional<std::filesystem::path> VornQtFileDialogs::chooseFile(const OpenRequest& request)
{
    const QString title = QString::fromStdString(request.title);
    // Lives until the return expression has been evaluated, so the dialog has closed by the time
    // the history is restored. Name filters have no part in choosing folders.
    const KeepNoFolderHistory noHistory;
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
    // Adds to the dialog's existing filter flags; replacing them would drop the kinds of entry it
    // already lists.
    if (request.showsHiddenFiles)
        dialog.setFilter(dialog.filter() | QDir::Hidden);
    // The folder is set before the name, and the name is one plain file name: a name that is a path (a vault's
    // "/home/me/.config/autostart/x.desktop", "~/.bashrc") would otherwise move the dialog to its folder.
    const std::filesystem::path folder = request.folder.empty() ? VornPaths::homeDirectory() : request.folder;
    dialog.setDirectory(QString::fromStdString(folder.string()));
    // Leading dots survive only if hidden files are shown; otherwise `.profile` would lose its
    // dot.
    std::string name = VornFileName::plain(request.proposedName, {},
                                           request.showsHiddenFiles ? VornFileName::LeadingDots::kept
                                                                    : VornFileName::LeadingDots::dropped);
    // The dialog reads a name holding quotes as a list of quoted names, each with "~" expanded.
    std::replace(name.begin(), name.end(), '"', '\'');
    // An empty name leaves the name field as it is.
    if (!name.empty())
        dialog.selectFile(QString::fromStdString(name));
}

std::optional<std::filesystem::path> VornQtFileDialogs::chooseSaveLocation(const SaveRequest& request)
{
    // Declared before the dialog and so destroyed after it, which lets the restore also cover what
    // the dialog stores in its own destructor.
    const KeepNoFolderHistory noHistory;
    // A dialog object rather than the static call: only it takes the hidden-files filter.
    QFileDialog dialog(m_parent);
    configureSaveDialog(dialog, request);
    // Cancelling ends here, with the history still restored on the way out.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::nullopt : pathOf(chosen.front());
}
