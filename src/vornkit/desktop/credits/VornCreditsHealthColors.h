#pragma once

#include <QColor>

#include "vornkit/credits/ui/VornCreditsCardSource.h"

// The colours the credits views give the account's health, from the glass tokens.
namespace VornCreditsHealthColors {

// The status dot: muted when disconnected, then success, warning and danger.
[[nodiscard]] QColor dot(VornCreditsHealth health);
// The pill's outline: warning or danger, half-strong, when something is wrong; the subtle border otherwise.
[[nodiscard]] QColor pillBorder(VornCreditsHealth health);
// The pill's warning symbol.
[[nodiscard]] QColor warningSymbol(VornCreditsHealth health);

} // namespace VornCreditsHealthColors
