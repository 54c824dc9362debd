#pragma once

#include <QColor>

#include "kelo/core/models/PasswordStrengthLevel.h"
#include "kelo/core/models/SecretEnvironment.h"

// The studio's colours: its accent (the deepEmerald palette's) and one colour per password-strength level and
// per environment. Each made once on first use.
namespace KeloPalette {

[[nodiscard]] const QColor& accent();
[[nodiscard]] QColor color(PasswordStrengthLevel level);
[[nodiscard]] QColor color(SecretEnvironment environment);

} // namespace KeloPalette
