#pragma once

#include <QObject>

// Whether a language control shows "follow the system" as chosen. One per control, made with the control; it
// starts from the stored preference and is read from it again each time the control appears.
class VornLanguagePickerState : public QObject {
    Q_OBJECT

public:
    explicit VornLanguagePickerState(QObject* parent = nullptr);

    [[nodiscard]] bool isFollowingSystem() const noexcept { return m_isFollowingSystem; }
    // Emits isFollowingSystemChanged only when the value changes.
    void setFollowingSystem(bool following);
    // Takes the value from the stored preference again ("system" in any capitals means following).
    void syncFromDefaults();

signals:
    void isFollowingSystemChanged(bool following);

private:
    bool m_isFollowingSystem;
};
