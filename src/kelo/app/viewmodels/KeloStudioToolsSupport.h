#pragma once

// What the studio view model's tool, command, live-tile and link actions declare.
#include "kelo/app/services/KeloCommandLineLink.h"
#include "kelo/app/services/KeloCommandRouter.h"
#include "kelo/app/services/KeloLiveTilePublisher.h"
#include "kelo/app/services/KeloRunnerSession.h"
#include "kelo/app/viewmodels/KeloStudioToolPorts.h"
#include "kelo/core/models/ExposedEnvFileFinding.h"
#include "kelo/core/services/KeloURLCommand.h"
#include "kelo/core/services/LocalSSHKeyFile.h"
#include "kelo/core/services/SSHKeyType.h"
#include "vornkit/suite/VornSuiteCommandEnvelope.h"
