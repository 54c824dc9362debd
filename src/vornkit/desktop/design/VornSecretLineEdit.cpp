#include "vornkit/desktop/design/VornSecretLineEdit.h"

#include <algorithm>
#include <utility>

#include <QSignalBlocker>

#include "vornkit/core/VornSecureBuffer.h"

VornSecretLineEdit::VornSecretLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Every edit detaches the text from the hold, so the old block survives until it is wiped. The shown text is
    // made anew at each edit and each change of the selection, and these signals follow each.
    connect(this, &QLineEdit::textChanged, this, [this] { wipeReleasedStorage(); });
    connect(this, &QLineEdit::selectionChanged, this, [this] { wipeReleasedStorage(); });
    connect(this, &QLineEdit::cursorPositionChanged, this, [this] { wipeReleasedStorage(); });
    wipeReleasedStorage();
}

VornSecretLineEdit::~VornSecretLineEdit()
{
    // The owner's handlers may already be gone: taking the text here is nobody's news.
    const QSignalBlocker quiet(this);
    // setText, unlike clear, also drops the undo history, which holds every typed character.
    setText(QString());
    wipeReleasedStorage(true);
    releaseWiped(m_heldText);
    releaseWiped(m_heldDisplay);
    for (QString& retired : m_retired) {
        releaseWiped(retired);
    }
}

bool VornSecretLineEdit::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    // A change of font or style, an input method's text or a change of echo mode (seen at the next paint) makes a
    // new shown text without any signal.
    wipeReleasedStorage();
    return handled;
}

void VornSecretLineEdit::retire(QString& held, QString current)
{
    if (held.constData() != current.constData()) {
        m_retired.push_back(std::exchange(held, std::move(current)));
    }
}

void VornSecretLineEdit::wipeReleasedStorage(bool letGoOfShared)
{
    retire(m_heldText, text());
    retire(m_heldDisplay, displayText());
    std::erase_if(m_retired, [letGoOfShared](QString& retired) {
        if (retired.data_ptr().isShared()) {
            return letGoOfShared;
        }
        releaseWiped(retired);
        return true;
    });
}

void VornSecretLineEdit::releaseWiped(QString& text) noexcept
{
    QString::DataPointer& data = text.data_ptr();
    if (!data.isShared() && data.constAllocatedCapacity() > 0) {
        char16_t* const first = data.data() - data.freeSpaceAtBegin();
        const std::size_t bytes = static_cast<std::size_t>(data.constAllocatedCapacity()) * sizeof(char16_t);
        vornSecureWipe(first, bytes);
        VornSecureWipeTesting::released(first, bytes);
    }
    text = QString();
}
