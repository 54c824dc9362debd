#pragma once

// The import and export formats in one include: .env text, CSV, Bitwarden JSON, KeePassXC XML and 1Password.
// Each format is declared in a header of its own named ImportExportEngine<format>.h.
#include "kelo/core/services/ImportExportEngineBitwardenExport.h"
#include "kelo/core/services/ImportExportEngineBitwardenImport.h"
#include "kelo/core/services/ImportExportEngineCSV.h"
#include "kelo/core/services/ImportExportEngineDotEnv.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"
#include "kelo/core/services/ImportExportEngineOnePassword.h"
#include "kelo/core/services/ImportExportError.h"
