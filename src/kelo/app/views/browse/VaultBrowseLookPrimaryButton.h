#pragma once

#include <string_view>

#include <QString>

#include "kelo/app/views/browse/VaultBrowseLookSymbolTextButton.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"

namespace VaultBrowseLook {

// The primary button with a symbol before its text.
class PrimaryButton : public SymbolTextButton<VornPrimaryButton> {
public:
    PrimaryButton(std::string_view symbol, const QString& text, QWidget* parent = nullptr)
        : SymbolTextButton(symbol, text, parent)
    {
    }
};

} // namespace VaultBrowseLook
