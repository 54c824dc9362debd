#pragma once

class QLineEdit;

// Dresses a line edit (plain or password) as a glass field: 12.5-point primary text on the resting glass surface
// in a rounded rectangle with a hairline, inset by the given paddings. Placeholders use the muted text colour.
void vornGlassInputField(QLineEdit* field, double cornerRadius = 8, double horizontalPadding = 10,
                         double verticalPadding = 7);
