#include "kelo/app/views/browse/VaultStrengthPreview.h"

#include <QWidget>

QWidget* makeVaultStrengthPreview(const std::string& secret, VornLanguage language, QWidget* parent)
{
    (void)language;
    (void)parent;
    if (secret.empty()) {
        return nullptr;
    }
    // TODO(27): the studio's strength meter once its design helpers are merged.
    return nullptr;
}
