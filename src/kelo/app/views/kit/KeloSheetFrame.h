#pragma once

class QBoxLayout;
class QDialog;
class QLineEdit;
class QString;
class QVBoxLayout;

// The frame the studio's small sheets share: a fixed width on the product's ground, one column that sizes the
// sheet to its content, and fields on glass.
namespace KeloSheetFrame {

inline constexpr int margin = 22;

[[nodiscard]] QVBoxLayout* column(QDialog& sheet, int width);
// A field on glass added to `layout`; its placeholder is also its accessible name.
[[nodiscard]] QLineEdit* addField(const QString& placeholder, bool secret, QBoxLayout* layout, QDialog& sheet);

} // namespace KeloSheetFrame
