#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "vornkit/credits/ui/VornCreditsCardSource.h"
#include "vornkit/language/VornLanguage.h"

// The texts and marks of the credits pill and wallet, in the language handed in. A store that is signed in but
// has no profile yet counts as signed out everywhere here.
namespace VornCreditsWalletText {

// "cr" / "kr".
[[nodiscard]] std::string creditUnit(VornLanguage language);
// A formatted credit amount followed by a space and the unit.
[[nodiscard]] std::string creditsWithUnit(double credits, VornLanguage language);
// "≈ $1.25" for the micros, 0 when negative.
[[nodiscard]] std::string dollarsText(std::int64_t availableMicros);

[[nodiscard]] bool showsBalance(const VornCreditsCardSnapshot& snapshot);
// The available credits with unit when signed in with a profile, else "Credits".
[[nodiscard]] std::string pillLabel(const VornCreditsCardSnapshot& snapshot, VornLanguage language);
// Balance · e-mail (or the portal's host) — first budget warning; or the invitation to connect.
[[nodiscard]] std::string tooltipText(const VornCreditsCardSnapshot& snapshot, VornLanguage language);
// Signed in and something needs attention: a low balance, a budget warning or a warning or critical health.
[[nodiscard]] bool showsWarningSymbol(const VornCreditsCardSnapshot& snapshot);
// "· Held: 1.5" once at least one micro is held, else none.
[[nodiscard]] std::optional<std::string> heldText(const VornCreditAccountProfile& profile, VornLanguage language);
// The popover's invitation above its sign-in block.
[[nodiscard]] std::string connectText(VornLanguage language);

} // namespace VornCreditsWalletText
