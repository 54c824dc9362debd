/*
 * Holds the flags for the other ways to unlock a vault, passing each change and its signal to the
 * context's shared publish helper, and combines two of them with the current settings to decide
 * whether fingerprint unlock is offered.
 */
#include "kelo/app/viewmodels/KeloStudioUnlockMethods.h"

#include "kelo/app/viewmodels/KeloStudioContext.h"

// The context is kept by reference, so it must outlive this object.
KeloStudioUnlockMethods::KeloStudioUnlockMethods(const KeloStudioContext& context) : m_context(context) {}

void KeloStudioUnlockMethods::setHasRecoveryKeyslot(bool value)
{
    KeloStudioContext::publish(*this, m_hasRecoveryKeyslot, value, &KeloStudioUnlockMethods::hasRecoveryKeyslotChanged);
}

void KeloStudioUnlockMethods::setTouchIDAvailable(bool value)
{
    KeloStudioContext::publish(*this, m_touchIDAvailable, value, &KeloStudioUnlockMethods::touchIDAvailableChanged);
}

void KeloStudioUnlockMethods::setTouchIDEnrolledForVault(bool value)
{
    KeloStudioContext::publish(*this, m_touchIDEnrolledForVault, value,
                               &KeloStudioUnlockMethods::touchIDEnrolledForVaultChanged);
}

bool KeloStudioUnlockMethods::offersTouchIDUnlock() const noexcept
{
    // The setting is read afresh on each call and has no change signal in this class. Switching
    // vault file clears the enrolled flag, so this stays false until enrolment is set again.
    return m_touchIDAvailable && m_touchIDEnrolledForVault && m_context.settings().enableTouchID;
}
