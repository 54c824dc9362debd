#include "vornkit/desktop/system/VornDesktopURLOpener.h"

#include <cstdlib>
#include <exception>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "vornkit/desktop/system/VornQueuedCall.h"
#include "vornkit/process/VornBinaryLocator.h"
#include "vornkit/process/VornProcessRunner.h"

namespace {

// A browser the opener started in the background may keep its output pipes open; its output is not needed.
constexpr std::chrono::milliseconds openerOutputGrace {500};

// Strict mode: an address Qt would have to repair is not the address that was checked.
bool isCheckedWebAddress(const QUrl& parsed)
{
    return parsed.isValid() && (parsed.scheme() == "http" || parsed.scheme() == "https") && !parsed.host().isEmpty();
}

std::optional<std::filesystem::path> locateOpener()
{
    // The user's own PATH decides first, as it does for the desktop's other programs; relative entries never.
    std::vector<std::filesystem::path> folders;
    if (const char* path = std::getenv("PATH"); path != nullptr) {
        std::string_view rest(path);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::filesystem::path folder(rest.substr(0, colon));
            if (folder.is_absolute())
                folders.push_back(folder);
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return VornBinaryLocator::locate("xdg-open", folders);
}

bool runOpener(const std::filesystem::path& program, const std::string& address)
{
    VornProcessRequest request;
    request.executable = program;
    request.arguments = {address};
    request.captureFullStdout = false;
    request.outputGraceAfterExit = openerOutputGrace;
    const auto started = std::chrono::steady_clock::now();
    try {
        const VornProcessResult result = VornProcessRunner::run(request);
        return result.exitCode == 0 || std::chrono::steady_clock::now() - started >= VornDesktopURLOpener::verdictWindow;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

VornDesktopURLOpener::VornDesktopURLOpener() = default;

VornDesktopURLOpener::VornDesktopURLOpener(std::filesystem::path program)
    : m_program(std::move(program))
{
}

VornDesktopURLOpener::VornDesktopURLOpener(Launcher launcher)
    : m_launcher(std::move(launcher))
{
}

void VornDesktopURLOpener::launch(const std::string& address, Completion completion,
                                  const std::optional<std::filesystem::path>& program)
{
    const std::optional<std::filesystem::path> opener = program ? program : locateOpener();
    // The opener can wait for the browser it starts as long as that runs: a thread of its own, never the pool's
    // (whose threads the application waits for when it quits).
    std::thread([address, opener, completion = std::move(completion)]() mutable {
        const bool opened = opener.has_value() && runOpener(*opener, address);
        vornPostToApplication([completion = std::move(completion), opened] { completion(opened); });
    }).detach();
}

bool VornDesktopURLOpener::openChecked(const std::string& url)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!isCheckedWebAddress(parsed))
        return false;
    if (m_launcher)
        return m_launcher(parsed);
    launch(url, [](bool) {}, m_program);
    return true;
}

void VornDesktopURLOpener::openCheckedThen(const std::string& url, Completion completion)
{
    const QUrl parsed(QString::fromStdString(url), QUrl::StrictMode);
    if (!isCheckedWebAddress(parsed)) {
        completion(false);
        return;
    }
    if (m_launcher) {
        completion(m_launcher(parsed));
        return;
    }
    launch(url, std::move(completion), m_program);
}
