#pragma once

#include <QObject>

class QClipboard;

// Keeps this process off the primary selection (X11, and Wayland's equivalent). Every text field offers what the
// user selects in it there, where any program may read it, with no expiry: a revealed password, a private key or a
// note would be on it for as long as nothing else is selected. Whatever this process offers there is withdrawn
// within the same call that offered it, before the event loop can answer any other program's request. Selections
// other programs own are left alone, and pasting them here still works.
class VornPrimarySelectionGuard final : public QObject {
public:
    // `clipboard` is the application's clipboard when none is given; it must outlive this object.
    explicit VornPrimarySelectionGuard(QClipboard* clipboard = nullptr, QObject* parent = nullptr);

private:
    void withdrawOwnSelection();

    QClipboard* m_clipboard;
};
