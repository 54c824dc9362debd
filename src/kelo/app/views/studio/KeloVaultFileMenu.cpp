/*
 * Compares vault paths, words them for display and fills the vault-file menu from the view model.
 * `fill` takes a snapshot: the language, the recent files and which one is active are read as it
 * runs, so the menu has to be filled again once they change. The actions hold a reference to
 * `vaultFiles`, which must therefore outlive them.
 */
#include "kelo/app/viewmodels/KeloStudioVaultFiles.h"
#include "kelo/app/viewmodels/KeloStudioSettingsAndLinks.h"

#include "kelo/app/views/studio/KeloVaultFileMenu.h"

#include <QAction>
#include <QMenu>

#include "kelo/app/views/kit/KeloStudioStyle.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornSymbolIcon.h"
#include "vornkit/desktop/design/VornWidgetText.h"
#include "vornkit/utilities/VornVisibleText.h"

namespace KeloVaultFileMenu {

bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code error;
    // The comparison is by text, so neither file has to exist: with `/v` as the current directory,
    // `a/../x.vornvault` and `/v/x.vornvault` are equal, while a link and its target stay
    // different. A path that cannot be made absolute is compared as given, after the same tidying.
    const auto standard = [&error](const std::filesystem::path& path) {
        const std::filesystem::path absolute = std::filesystem::absolute(path, error);
        return (error ? path : absolute).lexically_normal();
    };
    return standard(a) == standard(b);
}

QString fileName(const KeloStudioVaultFiles& vaultFiles, const std::filesystem::path& path)
{
    std::string shown = path.filename().string();
    if (const std::optional<std::filesystem::path> folder = vaultFiles.folderToShowBeside(path)) {
        shown += " — " + folder->string();
    }
    // Converted after joining, so the folder is spelled out by the same rules as the file name.
    return VornWidgetText::itemText(shown);
}

void setPathToolTip(QWidget& widget, const std::filesystem::path& path)
{
    VornWidgetText::setPlainToolTip(widget, VornWidgetText::itemText(path.string()));
}

void fill(QMenu& menu, KeloStudioVaultFiles& vaultFiles, KeloStudioSettingsAndLinks& settingsAndLinks,
          const QString& sectionTitle, bool switchToActive)
{
    namespace Style = KeloStudioStyle;
    const VornLanguage language = settingsAndLinks.language();
    menu.clear();
    menu.addSection(sectionTitle);
    for (const std::filesystem::path& url : vaultFiles.recentVaultURLs()) {
        const bool active = isSameFile(url, vaultFiles.activeVaultURL());
        // Menu texts read "&" as a mnemonic; file names show as they are.
        QAction* action = menu.addAction(Style::literalButtonText(fileName(vaultFiles, url)));
        action->setCheckable(true);
        action->setChecked(active);
        VornWidgetText::setPlainToolTip(*action, VornWidgetText::itemText(url.string()));
        action->setData(QString::fromStdString(url.string()));
        // `url` is captured by value because the loop's reference is gone by the time of a click.
        // When `switchToActive` is false, choosing the active file returns early; when true it
        // goes on to `switchVaultFile`.
        QObject::connect(action, &QAction::triggered, &menu, [&vaultFiles, url, active, switchToActive] {
            if (active && !switchToActive) {
                return;
            }
            vaultFiles.switchVaultFile(url);
        });
    }
    menu.addSeparator();
    QAction* create = menu.addAction(
        VornSymbolIcon::icon(QStringLiteral("plus.rectangle.on.folder"), VornGlassTokens::textPrimary()),
        Style::text("New Vault File…", "Yeni Kasa Dosyası…", language));
    QObject::connect(create, &QAction::triggered, &menu,
                     [&vaultFiles] { vaultFiles.presentCreateNewVaultFilePanel(); });
    QAction* open = menu.addAction(
        VornSymbolIcon::icon(QStringLiteral("folder.badge.gearshape"), VornGlassTokens::textPrimary()),
        Style::text("Open .vornvault…", ".vornvault Aç…", language));
    QObject::connect(open, &QAction::triggered, &menu, [&vaultFiles] { vaultFiles.presentOpenVaultPanel(); });
}

} // namespace KeloVaultFileMenu
