#include "vornkit/desktop/hotkeys/VornDesktopHotkeys.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "vornkit/desktop/hotkeys/VornX11HotkeyBackend.h"

namespace VornDesktopHotkeys {

VornGlobalHotkeyManager::MainThreadScheduler mainThreadScheduler()
{
    return [](std::function<void()> task) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(task), Qt::QueuedConnection);
    };
}

std::unique_ptr<VornGlobalHotkeyManager> makeGlobalHotkeyManager()
{
    return std::make_unique<VornGlobalHotkeyManager>(std::make_unique<VornX11HotkeyBackend>(), mainThreadScheduler());
}

} // namespace VornDesktopHotkeys
