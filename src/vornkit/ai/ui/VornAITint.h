#pragma once

// Colours the card's parts take; the widgets map them to the glass tokens and the card's accent.
enum class VornAITint { accent, success, warning, danger, accentCyan, textPrimary, textSecondary, textMuted };
