/*
 * Creates two shared kit views and returns them as plain QWidget pointers, so callers need only
 * this header. Qt deletes each view with its parent; without a parent the caller owns it.
 */
#include "kelo/app/views/browse/VaultDesignBridge.h"

#include "kelo/app/views/kit/EnvironmentBadgePill.h"
#include "kelo/app/views/kit/QRCodePopoverView.h"

namespace VaultDesignBridge {

QWidget* environmentPill(SecretEnvironment environment, QWidget* parent)
{
    return new EnvironmentBadgePill(environment, parent);
}

QWidget* qrPopoverContent(const std::string& title, const std::string& subtitle, const std::string& payload,
                          VornLanguage language, QWidget* parent)
{
    return new QRCodePopoverView(title, subtitle, payload, language, parent);
}

} // namespace VaultDesignBridge
