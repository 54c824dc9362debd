#pragma once

#include <string>

#include "kelo/core/models/SecretEnvironment.h"
#include "vornkit/language/VornLanguage.h"

class QWidget;

// The studio's shared small views as the item screens use them: the environment pill and the QR popover content.
namespace VaultDesignBridge {

[[nodiscard]] QWidget* environmentPill(SecretEnvironment environment, QWidget* parent);
[[nodiscard]] QWidget* qrPopoverContent(const std::string& title, const std::string& subtitle, const std::string& payload,
                                        VornLanguage language, QWidget* parent);

} // namespace VaultDesignBridge
