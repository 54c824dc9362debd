#pragma once

#include <string_view>

#include <QString>
#include <QStringView>

#include "vornkit/core/VornSecureBuffer.h"

class QLineEdit;

// The one way a password, recovery key, API key or token leaves a line edit: as UTF-8 in a wiping buffer, never
// as a QByteArray or std::string left behind on the heap.
namespace VornSecretField {

// The field's text, and the field emptied: its undo history goes too, and the storage the field held the text in
// is wiped once the field has let go of it (a copy someone else still shares stays theirs).
[[nodiscard]] VornSecureBuffer take(QLineEdit& field);

// The field's text, the field unchanged: for checks made while the user types.
[[nodiscard]] VornSecureBuffer read(const QLineEdit& field);

// Whether two fields hold the same text once both are in NFC (canonically equivalent spellings of one password
// count as equal), without an unwiped copy of either.
[[nodiscard]] bool canonicallyEqual(const QLineEdit& a, const QLineEdit& b);

// Text that holds a secret, as UTF-8 in a wiping buffer (for a QString a signal handed over).
[[nodiscard]] VornSecureBuffer encode(QStringView text);

// Makes the field show `secret`: an empty one leaves the field wiped as `take` does, not just emptied. A field
// that already shows it is left alone, and no unwiped copy is made to find that out.
void show(QLineEdit& field, const VornSecureBuffer& secret);
void show(QLineEdit& field, std::string_view secret);

} // namespace VornSecretField
