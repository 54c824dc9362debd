/*
 * Connects the quick-action dispatcher to the running desktop process. Commands run on a pool
 * thread through one shared sender, and their results travel back as a queued call to the
 * context's thread. The dispatcher and the parts it works with are built once, on first use, and
 * shared by later callers.
 */
#include "vornkit/desktop/status/VornStatusDispatch.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "vornkit/core/VornClock.h"
#include "vornkit/core/VornSystemClock.h"
#include "vornkit/desktop/suite/VornSuiteDBusAppRuntime.h"
#include "vornkit/desktop/suite/VornSuiteDBusNotifier.h"
#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/suite/VornSuiteCLIBridge.h"
#include "vornkit/suite/VornSuiteCommandBus.h"
#include "vornkit/suite/VornSuiteCommandSender.h"

namespace VornStatusDispatch {
namespace {

// The sender is built from the three members above it. Members are initialised in declaration
// order, so it has to stay last.
struct DesktopParts {
    VornSuiteDBusNotifier notifier;
    VornSuiteDBusAppRuntime runtime;
    VornSystemClock clock;
    VornSuiteCommandSender sender {VornSuiteCommandBus::shared(), notifier, runtime, clock};
};

} // namespace

VornSuiteQuickActionDispatcher::Runner threadPoolRunner(QObject* context)
{
    // The returned runner keeps `context` as a bare pointer and does not extend its life.
    return [context](std::function<VornSuiteCommandResult()> work, std::function<void(VornSuiteCommandResult)> done) {
        vornStartWorker(*QThreadPool::globalInstance(), [context, work = std::move(work), done = std::move(done)] {
            VornSuiteCommandResult result = work();
            // `done` runs inside the posted call, not on the pool thread, so it may touch widgets
            // when `context` lives on the main thread.
            vornPostQueued(context, [done, result = std::move(result)] { done(result); });
        });
    };
}

std::shared_ptr<VornSuiteQuickActionDispatcher> desktopDispatcher()
{
    // Lives for the whole process: headless commands may still be under way when their widget is gone.
    static DesktopParts* parts = new DesktopParts;
    // The application object is read here once, on the first call, so it must exist by then.
    static const auto dispatcher = std::make_shared<VornSuiteQuickActionDispatcher>(
        VornSuiteCommandBus::shared(), parts->notifier, parts->runtime, parts->clock,
        [](const VornSuiteCommandSender::Request& request) {
            return parts->sender.execute(request, {}, VornSuiteQuickActionDispatcher::headlessTimeoutSeconds);
        },
        threadPoolRunner(QCoreApplication::instance()));
    return dispatcher;
}

VornSuiteQuickActions::Availability desktopAvailability()
{
    return VornSuiteQuickActions::availability(desktopDispatcher()->runtime(),
                                               [](VornSuiteApp app) { return VornSuiteCLIBridge::isCLIAvailable(app); });
}

} // namespace VornStatusDispatch
