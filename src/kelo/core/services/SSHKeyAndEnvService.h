#pragma once

// The SSH and environment tooling in one include: the environment runner, the exposed .env scan, key
// generation and fingerprints, local keys and ssh-agent. Each part is declared in a header of its own named
// SSHKeyAndEnvService<part>.h.
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHKeyAndEnvServiceAgent.h"
#include "kelo/core/services/SSHKeyAndEnvServiceEnvironmentRunner.h"
#include "kelo/core/services/SSHKeyAndEnvServiceFingerprint.h"
#include "kelo/core/services/SSHKeyAndEnvServiceKeyGeneration.h"
#include "kelo/core/services/SSHKeyAndEnvServiceLocalKeys.h"
#include "kelo/core/services/SSHKeyAndEnvServiceRedaction.h"
#include "kelo/core/services/SSHKeyAndEnvServiceTokenizer.h"
#include "kelo/core/services/SSHKeyAndEnvServiceWorkspaceScan.h"
