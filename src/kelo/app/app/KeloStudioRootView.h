#pragma once

#include "kelo/app/views/kit/KeloStudioScreens.h"

class KeloStudioViewModel;
class QWidget;

// The studio window's content: the studio's root view over the view model and the pages.
[[nodiscard]] QWidget* makeKeloStudioRootView(KeloStudioViewModel& viewModel, KeloStudioScreens screens,
                                              QWidget* parent);
