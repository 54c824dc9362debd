#include "vornkit/desktop/design/VornSecretField.h"

#include <QLineEdit>
#include <QStringEncoder>

#include "vornkit/desktop/design/VornSecretLineEdit.h"
#include "vornkit/security/VornSecretText.h"

namespace {

// Encodes straight into the wiping buffer, so no unwiped UTF-8 copy exists even for a moment.
[[nodiscard]] VornSecureBuffer utf8(QStringView text)
{
    if (text.isEmpty()) {
        return {};
    }
    QStringEncoder encoder(QStringEncoder::Utf8);
    VornSecureBuffer bytes(static_cast<std::size_t>(encoder.requiredSpace(text.size())));
    char* const begin = reinterpret_cast<char*>(bytes.data());
    const char* const end = encoder.appendToBuffer(begin, text);
    bytes.resize(static_cast<std::size_t>(end - begin));
    return bytes;
}

} // namespace

namespace VornSecretField {

VornSecureBuffer take(QLineEdit& field)
{
    if (auto* secret = dynamic_cast<VornSecretLineEdit*>(&field)) {
        // No copy of the text is kept here: the field's own hold on it is then the last, and is wiped. A field that
        // mirrors this one still holds the same storage and wipes it when it is taken in turn.
        VornSecureBuffer bytes = read(field);
        field.setText(QString());
        secret->wipeReleasedStorage(true);
        return bytes;
    }
    // This copy shares the field's storage; once the field lets go of it, it is the last one.
    QString text = field.text();
    VornSecureBuffer bytes = utf8(text);
    // setText, unlike clear, also drops the undo history, which holds every typed character.
    field.setText(QString());
    VornSecretLineEdit::releaseWiped(text);
    return bytes;
}

VornSecureBuffer read(const QLineEdit& field)
{
    return utf8(field.text());
}

bool canonicallyEqual(const QLineEdit& a, const QLineEdit& b)
{
    return VornSecretText::canonicallyEqual(read(a).view(), read(b).view());
}

VornSecureBuffer encode(QStringView text)
{
    return utf8(text);
}

void show(QLineEdit& field, const VornSecureBuffer& secret)
{
    show(field, secret.view());
}

void show(QLineEdit& field, std::string_view secret)
{
    if (secret.empty()) {
        if (!field.text().isEmpty()) {
            (void)take(field);
        }
    } else if (!(read(field) == secret)) {
        field.setText(QString::fromUtf8(secret.data(), static_cast<qsizetype>(secret.size())));
    }
}

} // namespace VornSecretField
