#pragma once

// The SSH and environment tooling in one include: the environment runner, the exposed .env scan, key
// generation and fingerprints, local keys and ssh-agent. Each part is declared in its own header.
#include "kelo/core/services/CommandLineTokenizer.h"
#include "kelo/core/services/ExposedEnvScanner.h"
#include "kelo/core/services/LocalSSHKeyList.h"
#include "kelo/core/services/OutputRedactor.h"
#include "kelo/core/services/SSHAgentService.h"
#include "kelo/core/services/SSHAndEnvError.h"
#include "kelo/core/services/SSHFingerprint.h"
#include "kelo/core/services/SSHKeyGenerator.h"
#include "kelo/core/services/SecretEnvironmentRunner.h"
