/*
 * Answers both permission questions from the display server alone: the overloads without a server
 * detect it anew on each call, then hand it to the ones that compare it with X11.
 */
#include "vornkit/system/VornPermissionCenter.h"

namespace VornPermissionCenter {

bool isAccessibilityGranted(bool prompt)
{
    return isAccessibilityGranted(prompt, VornDisplaySession::detect());
}

bool isAccessibilityGranted(bool /*prompt*/, VornDisplayServer server)
{
    return server == VornDisplayServer::x11;
}

bool isScreenRecordingGranted()
{
    return isScreenRecordingGranted(VornDisplaySession::detect());
}

bool isScreenRecordingGranted(VornDisplayServer server)
{
    return server == VornDisplayServer::x11;
}

void openSystemSettings(VornSystemPermissionKind /*kind*/) {}

} // namespace VornPermissionCenter
