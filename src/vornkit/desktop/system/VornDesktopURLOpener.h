#pragma once

#include <functional>
#include <string>

#include <QUrl>

#include "vornkit/system/VornURLOpener.h"

// Hands checked web addresses to the desktop's browser. The hand-off is replaceable so tests never start one.
class VornDesktopURLOpener : public VornURLOpener {
public:
    using Launcher = std::function<bool(const QUrl&)>;

    // Opens through QDesktopServices::openUrl.
    VornDesktopURLOpener();
    explicit VornDesktopURLOpener(Launcher launcher);

protected:
    bool openChecked(const std::string& url) override;

private:
    Launcher m_launcher;
};
