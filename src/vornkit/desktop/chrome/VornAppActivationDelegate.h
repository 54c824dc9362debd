#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <QObject>

class VornAppLogger;
class QWidget;

// Posted when the application is asked to reopen while none of its windows is visible.
inline constexpr std::string_view vornReopenStudioWindow = "com.zarquelon.reopenStudioWindow";

// A ready-made delegate for a suite application with one main window: logs the launch, brings the main window to
// the front shortly after, and answers a reopen request by raising it or, with nothing visible, by asking the
// application to reopen its window.
class VornAppActivationDelegate : public QObject {
public:
    static constexpr int activationDelayMs = 100;

    // Without a logger, the shared logger of the application's name.
    explicit VornAppActivationDelegate(std::shared_ptr<VornAppLogger> logger = {}, QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    // Always true.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // The first ordinary top-level window (tool panels, popups and dialogs skipped), restored when minimised,
    // raised and activated. Nothing when there is none.
    static QWidget* bringStudioWindowToFront();

    // The display name, else the application name, else the program's file name.
    [[nodiscard]] static std::string applicationName();
    // The system the launch line names: "Linux <kernel release> <architecture>".
    [[nodiscard]] static std::string systemVersion();
    [[nodiscard]] static std::string launchMessage(std::string_view appName, std::string_view shortVersion,
                                                   std::string_view build, std::string_view systemVersion);

private:
    std::shared_ptr<VornAppLogger> m_logger;
};
