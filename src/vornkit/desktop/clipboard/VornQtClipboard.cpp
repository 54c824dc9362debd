/*
 * Puts items on the system clipboard and keeps a counter that tells callers when its content
 * changed. Writes raise the counter themselves and mute the toolkit's notice while they run; other
 * notices are weighed against ownership of the last write. Reading the counter can raise it as
 * well, so it has to be read on the clipboard's own thread like the other calls.
 */
#include "vornkit/desktop/clipboard/VornQtClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace {

QString qtString(std::string_view text)
{
    // The size is passed explicitly because a view need not end in a null byte.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

VornQtClipboard::VornQtClipboard(QClipboard* clipboard, QObject* parent)
    : QObject(parent), m_clipboard(clipboard != nullptr ? clipboard : QGuiApplication::clipboard())
{
    connect(m_clipboard, &QClipboard::dataChanged, this, &VornQtClipboard::handleDataChanged);
}

std::int64_t VornQtClipboard::changeCount() const
{
    // Another program took the clipboard; its notice may not have been delivered yet.
    if (m_holdsOwnWrite && !m_clipboard->ownsClipboard()) {
        // Dropping the flag keeps repeated reads from counting the same loss again.
        m_holdsOwnWrite = false;
        ++m_changeCount;
    }
    return m_changeCount;
}

void VornQtClipboard::clearContents()
{
    // A notice sent from inside the call is ignored, so clearing moves a count of 4 to 5, not 6.
    m_writing = true;
    m_clipboard->clear(QClipboard::Clipboard);
    m_writing = false;
    m_holdsOwnWrite = false;
    ++m_changeCount;
}

void VornQtClipboard::writeItem(std::vector<Representation> representations)
{
    auto* mimeData = new QMimeData;
    bool concealed = false;
    for (const Representation& representation : representations) {
        const std::string_view bytes = representation.data.view();
        if (representation.type == plainTextType) {
            mimeData->setText(qtString(bytes));
        } else {
            // The byte array copies the data, so the clipboard does not depend on the
            // representations, which end with this call.
            mimeData->setData(qtString(representation.type),
                              QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
        }
        concealed = concealed || representation.type == concealedMarkerType;
    }
    // Decided after the loop, so the marker works at any position in the list, and several markers
    // still add one hint.
    if (concealed) {
        mimeData->setData(qtString(passwordManagerHintType),
                          QByteArray(passwordManagerHintSecret.data(),
                                     static_cast<qsizetype>(passwordManagerHintSecret.size())));
    }
    m_writing = true;
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    m_clipboard->setMimeData(mimeData, QClipboard::Clipboard);
    m_writing = false;
    // Asked only after the write, since ownership is known only then.
    m_holdsOwnWrite = m_clipboard->ownsClipboard();
    ++m_changeCount;
}

void VornQtClipboard::handleDataChanged()
{
    if (m_writing || (m_holdsOwnWrite && m_clipboard->ownsClipboard())) {
        return;
    }
    m_holdsOwnWrite = false;
    ++m_changeCount;
}
