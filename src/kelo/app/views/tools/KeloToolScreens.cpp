/*
 * Gives the studio's screen table its makers for the tool pages. Each maker is a lambda without
 * captures: it is handed the view model when a page is wanted, picks out the parts that page works
 * with and passes them on together with the parent. Filling the table therefore builds no widget,
 * and a second call of a maker builds a second, independent page.
 */
#include "kelo/app/views/tools/KeloToolScreens.h"

#include "kelo/app/viewmodels/KeloStudioViewModel.h"

#include "kelo/app/views/tools/DidezoriroAuditView.h"
#include "kelo/app/views/tools/EnvRunnerAndSSHAgentView.h"
#include "kelo/app/views/tools/ImportExportSheetView.h"
#include "kelo/app/views/tools/KeloSettingsView.h"
#include "kelo/app/views/tools/PasswordGeneratorView.h"

void addKeloToolScreens(KeloStudioScreens& screens)
{
    // The settings page keeps references to these parts, so they must outlive the widget returned
    // here.
    screens.settings = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QWidget* {
        return new KeloSettingsView(viewModel.context(), viewModel.session(), viewModel.vaultFiles(),
                                    viewModel.settingsAndLinks(), parent);
    };
    screens.generator = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QWidget* {
        return new PasswordGeneratorView(viewModel.context(), viewModel.editorSheet(), viewModel.settingsAndLinks(), parent);
    };
    screens.didezoriro = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QWidget* {
        return new DidezoriroAuditView(viewModel.items(), viewModel.editorSheet(), viewModel.tools(), viewModel.settingsAndLinks(), parent);
    };
    screens.sshAndEnv = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QWidget* {
        return new EnvRunnerAndSSHAgentView(viewModel.context(), viewModel.items(), viewModel.tools(),
                                            viewModel.settingsAndLinks(), parent);
    };
    // The return type is QDialog here, not QWidget as for the pages.
    screens.importExport = [](KeloStudioViewModel& viewModel, QWidget* parent) -> QDialog* {
        return new ImportExportSheetView(viewModel.session(), viewModel.vaultFiles(), viewModel.items(),
                                         viewModel.settingsAndLinks(), parent);
    };
}
