/*
 * Checks a start request and lays its strings out as the null-terminated pointer lists posix_spawn
 * takes. The constructor fills the lists, the caller sets the streams, `finish` appends the common
 * rules, and then one of the two spawn methods runs. The lists only borrow their characters, from
 * the request's arguments and this object's own members.
 */
#include "vornkit/process/VornChildLaunch.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "vornkit/process/VornChildEnvironment.h"

namespace {

// A C string ends at its first NUL, so an argument of "a", NUL, "b" would reach the child as just
// "a".
bool hasEmbeddedNul(std::string_view text)
{
    return text.find('\0') != std::string_view::npos;
}

} // namespace

VornChildLaunch::VornChildLaunch(const VornProcessRequest& request) : m_workingDirectory(request.workingDirectory)
{
    std::error_code pathError;
    // Resolved now because the child changes folder before it executes the program, and a relative
    // path would then be looked up from there.
    m_executable = std::filesystem::absolute(request.executable, pathError);
    if (pathError || request.executable.empty()) {
        throw std::system_error(pathError ? pathError.value() : ENOENT, std::generic_category(),
                                "cannot start the program");
    }
    if (hasEmbeddedNul(m_executable.native())) {
        throw std::invalid_argument("the program's path holds a NUL byte");
    }
    for (const auto& argument : request.arguments) {
        if (hasEmbeddedNul(argument)) {
            throw std::invalid_argument("a program argument holds a NUL byte");
        }
    }
    m_environment = VornChildEnvironment::compose(request.environmentSet, request.environmentRemove);
    m_environmentPointers.reserve(m_environment.size() + 1);
    for (auto& entry : m_environment) {
        m_environmentPointers.push_back(reinterpret_cast<char*>(entry.data()));
    }
    m_environmentPointers.push_back(nullptr);
    // The arguments point into the request, which outlives every start made from it.
    m_argumentPointers.reserve(request.arguments.size() + 2);
    // The program takes the first place by convention and a null ends the list, so arguments x and
    // y make four pointers.
    m_argumentPointers.push_back(const_cast<char*>(m_executable.c_str()));
    for (const auto& argument : request.arguments) {
        m_argumentPointers.push_back(const_cast<char*>(argument.c_str()));
    }
    m_argumentPointers.push_back(nullptr);
}

// Spawn actions run in the order they were added: closing from 3 up before the streams are set
// would take away the pipe ends they are duplicated from.
void VornChildLaunch::finish(VornProcessGrouping grouping)
{
    if (m_workingDirectory.has_value()) {
        m_settings.changeDirectory(*m_workingDirectory);
    }
    // Whatever another thread opened without close-on-exec stays with us, not the child.
    m_settings.closeFrom(3);
    // Signals we ignore (SIGPIPE, the keyboard's while a foreground child runs) would stay ignored in the child.
    sigset_t defaultSignals;
    sigfillset(&defaultSignals);
    sigdelset(&defaultSignals, SIGKILL);
    sigdelset(&defaultSignals, SIGSTOP);
    m_settings.resetSignals(defaultSignals);
    switch (grouping) {
    case VornProcessGrouping::newSession: m_settings.newSession(); break;
    case VornProcessGrouping::ownProcessGroup: m_settings.newProcessGroup(); break;
    case VornProcessGrouping::foreground: break;
    }
}

int VornChildLaunch::spawnReportingError(pid_t& pid) noexcept
{
    return ::posix_spawn(&pid, m_executable.c_str(), m_settings.actions(), m_settings.attributes(),
                         m_argumentPointers.data(), m_environmentPointers.data());
}

pid_t VornChildLaunch::spawn()
{
    pid_t pid = 0;
    if (const int rc = spawnReportingError(pid); rc != 0) {
        throw std::system_error(rc, std::generic_category(), startFailure());
    }
    return pid;
}

std::string VornChildLaunch::startFailure() const
{
    std::string failure = "cannot start " + m_executable.filename().string();
    if (m_workingDirectory.has_value()) {
        std::error_code error;
        // A missing folder fails the first test, one without search permission the second:
        // /usr/bin/tar with a missing /data gives "cannot start tar in the working folder /data".
        const bool enterable = std::filesystem::is_directory(*m_workingDirectory, error) &&
                               ::access(m_workingDirectory->c_str(), X_OK) == 0;
        if (!enterable) {
            failure += " in the working folder " + m_workingDirectory->string();
        }
    }
    return failure;
}

void VornChildLaunch::dropEnvironment() noexcept
{
    // The pointers refer into the buffers, so they go first. The list loses its closing null as
    // well, so no start may follow.
    m_environmentPointers.clear();
    m_environment.clear();
}
