#pragma once

#include <QColor>

#include "vornkit/desktop/status/VornStatusGeometry.h"
#include "vornkit/suite/VornSuiteQuickActions.h"

// The glass colours the status widgets paint with, by role.
namespace VornStatusColors {

[[nodiscard]] QColor role(VornStatusGeometry::Role role);
[[nodiscard]] QColor tint(VornSuiteQuickActionTint tint);
// The same colour with a new alpha (replaced, not multiplied).
[[nodiscard]] QColor withAlpha(QColor color, double alpha);

[[nodiscard]] QColor surface1();
[[nodiscard]] QColor surface2();
[[nodiscard]] QColor surface3();
[[nodiscard]] QColor borderSubtle();
[[nodiscard]] QColor borderStrong();
[[nodiscard]] QColor textPrimary();
[[nodiscard]] QColor textSecondary();
[[nodiscard]] QColor textMuted();
[[nodiscard]] QColor success();
[[nodiscard]] QColor warning();
[[nodiscard]] QColor danger();
[[nodiscard]] QColor accentViolet();
[[nodiscard]] QColor accentCyan();
// #FF6B81, the process-killer chips.
[[nodiscard]] QColor rose();
// #47E6C1, a mounted sparse disk.
[[nodiscard]] QColor sparseDiskTeal();

} // namespace VornStatusColors
