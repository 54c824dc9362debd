#include "kelo/app/viewmodels/KeloStudioViewModel.h"

// Placeholders for the tool work the session starts, until the tool pages bring their own bodies (this file
// then goes away).

void KeloStudioViewModel::publishLiveTile() {}

void KeloStudioViewModel::refreshDidezoriroAudit(bool) {}

void KeloStudioViewModel::refreshSSHStudio() {}
