#pragma once

#include <filesystem>

#include <QString>

class KeloStudioVaultFiles;
class KeloStudioSettingsAndLinks;
class QMenu;
class QWidget;

// The vault-file menu shared by the lock screen and the sidebar: recent vault files (the active one checked),
// a new vault file and opening one.
namespace KeloVaultFileMenu {

// Both paths standardised (made absolute, "." and ".." resolved as text) before they are compared.
[[nodiscard]] bool isSameFile(const std::filesystem::path& a, const std::filesystem::path& b);
// How a vault file is named on every screen: its file name, and beside it its folder when that is not the default
// vault folder, so a vault of the same name elsewhere cannot pass for the user's own. Controls and overrides are
// spelled out.
[[nodiscard]] QString fileName(const KeloStudioVaultFiles& vaultFiles, const std::filesystem::path& path);
// The whole path as a widget's tooltip (and its description), spelled out as `fileName` is.
void setPathToolTip(QWidget& widget, const std::filesystem::path& path);

// Clears `menu` and fills it from the view model. `switchToActive` says whether choosing the active file
// switches to it all the same (lock screen) or does nothing (sidebar).
void fill(QMenu& menu, KeloStudioVaultFiles& vaultFiles, KeloStudioSettingsAndLinks& settingsAndLinks,
          const QString& sectionTitle, bool switchToActive);

} // namespace KeloVaultFileMenu
