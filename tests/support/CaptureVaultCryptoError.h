#pragma once

#include <gtest/gtest.h>

#include "kelo/core/crypto/VaultCryptoError.h"

// Runs `body` and returns the VaultCryptoError it throws; records a failure when it throws none.
template <typename Body>
VaultCryptoError captureCryptoError(Body&& body)
{
    try {
        body();
    } catch (const VaultCryptoError& error) {
        return error;
    }
    ADD_FAILURE() << "no VaultCryptoError thrown";
    return VaultCryptoError::sessionKeyZeroized();
}
