#pragma once

#include <string>

#include "vornkit/localization/VornLanguage.h"

class QWidget;

// The strength bar under a secret block; null for an empty secret.
[[nodiscard]] QWidget* makeVaultStrengthPreview(const std::string& secret, VornLanguage language, QWidget* parent);
