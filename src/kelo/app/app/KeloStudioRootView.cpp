/*
 * Creates the studio's main view under `parent`, so callers need not include its class.
 */
#include "kelo/app/app/KeloStudioRootView.h"

#include <QDialog>

#include "kelo/app/views/studio/MainKeloStudioView.h"

QWidget* makeKeloStudioRootView(KeloStudioViewModel& viewModel, KeloStudioScreens screens, QWidget* parent)
{
    return new MainKeloStudioView(viewModel, std::move(screens), parent);
}
