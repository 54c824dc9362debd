/*
 * Converts a UTF-8 secret to a QString for a new strength widget; callers must test the result for
 * null.
 */
#include "kelo/app/views/browse/VaultStrengthPreview.h"

#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"

QWidget* makeVaultStrengthPreview(const std::string& secret, VornLanguage language, QWidget* parent)
{
    if (secret.empty()) {
        return nullptr;
    }
    return new IsolatedPasswordStrengthPreview(QString::fromStdString(secret), language, parent);
}
