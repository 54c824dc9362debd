#pragma once

#include <QString>
#include <QWidget>

#include "vornkit/language/VornLanguage.h"

class StrengthMeterBar;

// The live strength bar of a password being typed: rated afresh on every change, hidden while the password is
// empty (so it takes no room in its parent's layout).
class IsolatedPasswordStrengthPreview : public QWidget {
public:
    IsolatedPasswordStrengthPreview(const QString& password, VornLanguage language, QWidget* parent = nullptr);

    // The bar eases to the new score; at once for a stored secret's new version, which is not a keystroke.
    void setPassword(const QString& password) { ratePassword(password, true); }
    void setPasswordAtOnce(const QString& password) { ratePassword(password, false); }
    void setLanguage(VornLanguage language);
    [[nodiscard]] bool showsMeter() const noexcept { return m_showsMeter; }
    [[nodiscard]] StrengthMeterBar* meter() const noexcept { return m_meter; }

private:
    void ratePassword(const QString& password, bool eased);

    StrengthMeterBar* m_meter;
    bool m_showsMeter = false;
};
