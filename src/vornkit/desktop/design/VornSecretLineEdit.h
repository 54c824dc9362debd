#pragma once

#include <vector>

#include <QLineEdit>
#include <QString>

// A line edit for a password, key, token or any other secret. A line edit leaves each replaced copy of its text
// and of the text it shows on the heap; this one keeps a hold on its current storage, so each block the field lets
// go of is wiped before it is freed, and when it goes it takes its text as VornSecretField::take does. Read it
// through VornSecretField, which makes no unwiped copy either.
class VornSecretLineEdit final : public QLineEdit {
public:
    explicit VornSecretLineEdit(QWidget* parent = nullptr);
    ~VornSecretLineEdit() override;
    VornSecretLineEdit(const VornSecretLineEdit&) = delete;
    VornSecretLineEdit& operator=(const VornSecretLineEdit&) = delete;

    // Takes a hold on the storage the field uses now, and wipes and frees each block it let go of that nobody
    // else still shares. `letGoOfShared`: a block still shared is let go of too, leaving its wiping to the other
    // holder (another field that mirrors this one), instead of being kept until it is the last.
    void wipeReleasedStorage(bool letGoOfShared = false);

    // Wipes the whole storage of a string nobody else shares (the room around its characters too, where edits leave
    // stale ones) and empties it; a shared or static string is only let go of.
    static void releaseWiped(QString& text) noexcept;

protected:
    bool event(QEvent* event) override;

private:
    void retire(QString& held, QString current);

    QString m_heldText;
    QString m_heldDisplay;
    // Blocks the field let go of while another copy was still alive (the line edit keeps the old text until it has
    // announced the new one); each is wiped once it is the last.
    std::vector<QString> m_retired;
};
