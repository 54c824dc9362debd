/*
 * Builds the shell of a small sheet. column() prepares the dialog and returns its layout; addField
 * then puts glass rows into that layout or into one nested in it. The sheet is the parent of what
 * is made here, so callers delete nothing.
 */
#include "kelo/app/views/kit/KeloSheetFrame.h"

#include <QDialog>
#include <QLineEdit>
#include <QVBoxLayout>

#include "kelo/app/views/kit/KeloGlassFieldRow.h"
#include "vornkit/desktop/design/VornGroundBackground.h"

namespace KeloSheetFrame {

QVBoxLayout* column(QDialog& sheet, int width)
{
    sheet.setFixedWidth(width);
    new VornGroundBackground(VornProductPalette::deepEmerald, &sheet);
    auto* layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(14);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

QLineEdit* addField(const QString& placeholder, bool secret, QBoxLayout* layout, QDialog& sheet)
{
    auto* row = new KeloGlassFieldRow(secret, false, 8, 10, 7, &sheet);
    // The caller gets the inner line edit, while the layout holds the row around it.
    QLineEdit* field = row->lineEdit();
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(placeholder);
    layout->addWidget(row);
    return field;
}

} // namespace KeloSheetFrame
