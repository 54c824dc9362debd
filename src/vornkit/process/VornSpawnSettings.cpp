/*
 * Gathers the file actions and attributes for one posix_spawn call, passing the library's return
 * codes through check. The child applies file actions in the order they were added, so the
 * caller's order of calls matters.
 */
#include "vornkit/process/VornSpawnSettings.h"

#include <system_error>

namespace {

void check(int rc)
{
    // These functions return the error number instead of setting errno.
    if (rc != 0) {
        throw std::system_error(rc, std::generic_category(), "cannot prepare the child's start");
    }
}

} // namespace

VornSpawnSettings::VornSpawnSettings()
{
    check(::posix_spawn_file_actions_init(&m_actions));
    // The destructor does not run when a constructor throws, so the actions already initialised
    // are released here.
    if (const int rc = ::posix_spawnattr_init(&m_attributes); rc != 0) {
        ::posix_spawn_file_actions_destroy(&m_actions);
        check(rc);
    }
}

VornSpawnSettings::~VornSpawnSettings()
{
    ::posix_spawnattr_destroy(&m_attributes);
    ::posix_spawn_file_actions_destroy(&m_actions);
}

void VornSpawnSettings::duplicate(int from, int to)
{
    check(::posix_spawn_file_actions_adddup2(&m_actions, from, to));
}

void VornSpawnSettings::open(int to, const char* path, int flags)
{
    check(::posix_spawn_file_actions_addopen(&m_actions, to, path, flags, 0));
}

void VornSpawnSettings::changeDirectory(const std::filesystem::path& folder)
{
    check(::posix_spawn_file_actions_addchdir_np(&m_actions, folder.c_str()));
}

void VornSpawnSettings::closeFrom(int lowest)
{
    // Add this after any duplicate() whose source is at or above `lowest`, or that source is
    // already closed.
    check(::posix_spawn_file_actions_addclosefrom_np(&m_actions, lowest));
}

void VornSpawnSettings::resetSignals(const sigset_t& defaults, short extraFlags)
{
    sigset_t noSignals;
    sigemptyset(&noSignals);
    check(::posix_spawnattr_setsigmask(&m_attributes, &noSignals));
    check(::posix_spawnattr_setsigdefault(&m_attributes, &defaults));
    addFlags(static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | extraFlags));
}

void VornSpawnSettings::newProcessGroup()
{
    // Group 0 makes the child's own process id its group id.
    check(::posix_spawnattr_setpgroup(&m_attributes, 0));
    addFlags(POSIX_SPAWN_SETPGROUP);
}

void VornSpawnSettings::newSession()
{
    addFlags(POSIX_SPAWN_SETSID);
}

void VornSpawnSettings::addFlags(short flags)
{
    // Setting flags replaces the whole set, so earlier ones are merged in.
    m_flags = static_cast<short>(m_flags | flags);
    check(::posix_spawnattr_setflags(&m_attributes, m_flags));
}
