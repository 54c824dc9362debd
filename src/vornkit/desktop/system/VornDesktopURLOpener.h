#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QUrl>

#include "vornkit/system/VornURLOpener.h"

// Hands checked web addresses to the desktop's opener (xdg-open), run as a child process on a thread of its own:
// the opener may wait for the browser it starts, and only its exit status tells whether anything opened. The
// hand-off is replaceable so tests never start a browser.
class VornDesktopURLOpener : public VornURLOpener {
public:
    using Launcher = std::function<bool(const QUrl&)>;

    // An opener still running after this long has started a program and waits for it: that counts as opened.
    static constexpr std::chrono::seconds verdictWindow {15};

    // Runs xdg-open, looked up in PATH's absolute folders first, then in the system's.
    VornDesktopURLOpener();
    // Runs `program` with the address as its one argument.
    explicit VornDesktopURLOpener(std::filesystem::path program);
    // Hands the parsed address to `launcher` on the calling thread.
    explicit VornDesktopURLOpener(Launcher launcher);

    // Runs `program` (none: xdg-open, looked up as above) with `address` as its one argument, off the calling
    // thread. `completion` runs later on the application's thread: true once the program exited with 0 or outlived
    // `verdictWindow`, false when it could not start or failed. Nothing runs it once the application is gone.
    static void launch(const std::string& address, Completion completion,
                       const std::optional<std::filesystem::path>& program = std::nullopt);

protected:
    // Without a launcher: true once the opener has been started; its failure goes unreported here.
    bool openChecked(const std::string& url) override;
    void openCheckedThen(const std::string& url, Completion completion) override;

private:
    Launcher m_launcher;
    std::optional<std::filesystem::path> m_program;
};
