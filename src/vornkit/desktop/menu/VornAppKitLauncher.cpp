#include "vornkit/desktop/menu/VornAppKitLauncher.h"

#include <utility>

#include <QApplication>

namespace VornAppKitLauncher {
namespace {

// Held until the process ends: Qt keeps no ownership of either.
std::unique_ptr<QObject>& strongDelegate()
{
    static std::unique_ptr<QObject> held;
    return held;
}

std::unique_ptr<VornAppMenuController>& strongMenuController()
{
    static std::unique_ptr<VornAppMenuController> held;
    return held;
}

} // namespace

VornAppMenuController& install(std::unique_ptr<QObject> delegate, VornAppMenuConfiguration configuration)
{
    strongDelegate() = std::move(delegate);
    strongMenuController() = std::make_unique<VornAppMenuController>(std::move(configuration));
    return *strongMenuController();
}

void uninstall()
{
    strongMenuController().reset();
    strongDelegate().reset();
}

int run(QApplication& application, std::unique_ptr<QObject> delegate, VornAppMenuConfiguration configuration)
{
    install(std::move(delegate), std::move(configuration));
    const int code = application.exec();
    // Menus and delegate go before QApplication does, while their widgets can still be destroyed.
    uninstall();
    return code;
}

VornAppMenuController* menuController()
{
    return strongMenuController().get();
}

QObject* delegate()
{
    return strongDelegate().get();
}

} // namespace VornAppKitLauncher
