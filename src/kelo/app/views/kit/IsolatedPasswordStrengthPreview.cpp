#include "kelo/app/views/kit/IsolatedPasswordStrengthPreview.h"

#include <QVBoxLayout>

#include "kelo/app/views/kit/StrengthMeterBar.h"
#include "kelo/core/crypto/PasswordStrengthAnalyzer.h"
#include "vornkit/desktop/design/VornSecretField.h"

IsolatedPasswordStrengthPreview::IsolatedPasswordStrengthPreview(const QString& password, VornLanguage language,
                                                                 QWidget* parent)
    : QWidget(parent)
    , m_meter(new StrengthMeterBar({}, language, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_meter);
    // Hidden while nothing is typed, it keeps its place: the first character must not push the next field away
    // from under the pointer.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    setSizePolicy(policy);
    setPassword(password);
}

void IsolatedPasswordStrengthPreview::ratePassword(const QString& password, bool eased)
{
    m_showsMeter = !password.isEmpty();
    if (m_showsMeter) {
        const VornSecureBuffer utf8 = VornSecretField::encode(password);
        m_meter->setResult(PasswordStrengthAnalyzer::analyze(utf8.view()), eased);
    }
    // A window of its own would pop up for a preview without a parent; such a one is shown by its owner.
    if (parentWidget() != nullptr || !m_showsMeter) {
        setVisible(m_showsMeter);
    }
}

void IsolatedPasswordStrengthPreview::setLanguage(VornLanguage language)
{
    m_meter->setLanguage(language);
}
