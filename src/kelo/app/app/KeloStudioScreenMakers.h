#pragma once

#include "kelo/app/views/kit/KeloStudioScreens.h"

// Every page and sheet the application has. The shell is the one place that knows every screen's folder.
[[nodiscard]] KeloStudioScreens keloStudioScreens();
