#pragma once

#include <memory>

#include "vornkit/suite/VornSuiteQuickActions.h"
#include "vornkit/suite/VornSuiteQuickActionDispatcher.h"

class QObject;

namespace VornStatusDispatch {

// Runs the blocking work on Qt's thread pool and hands its result to `done` on the thread of `context`'s
// event loop (normally the main thread). `context` must outlive every run: the application object does.
[[nodiscard]] VornSuiteQuickActionDispatcher::Runner threadPoolRunner(QObject* context);

// The process's dispatcher over the session bus, the shared command folder and the real command sender.
// Made on first use, on the main thread.
[[nodiscard]] std::shared_ptr<VornSuiteQuickActionDispatcher> desktopDispatcher();
// Tool search first, then the installed-app lookup, against the desktop dispatcher's runtime.
[[nodiscard]] VornSuiteQuickActions::Availability desktopAvailability();

} // namespace VornStatusDispatch
