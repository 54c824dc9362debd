/*
 * Creates the pipes or pseudo-terminal a request needs and records in the spawn settings how the
 * child gets them as descriptors 0, 1 and 2. The settings receive bare descriptor numbers while
 * this object keeps ownership, so it has to stay alive until the child has been started.
 */
#include "vornkit/process/VornChildPlumbing.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace {

// Reads errno, so it has to be called straight after the failed call, before anything else can
// overwrite the value.
[[noreturn]] void throwPlumbingError(const char* what)
{
    throw std::system_error(errno, std::generic_category(), what);
}

// Pipe ends must not be 0, 1 or 2 in this process (when it runs with a standard stream closed), or the
// child's dup2 onto that number would keep the close-on-exec flag.
void moveAboveStandardDescriptors(VornFileDescriptor& descriptor, const char* failure)
{
    if (descriptor.get() > 2) {
        return;
    }
    // Takes the lowest free number from 3 up: with 3 and 4 in use, descriptor 1 becomes 5.
    const int moved = ::fcntl(descriptor.get(), F_DUPFD_CLOEXEC, 3);
    if (moved < 0) {
        throwPlumbingError(failure);
    }
    descriptor.reset(moved);
}

void makePipe(VornFileDescriptor& readEnd, VornFileDescriptor& writeEnd)
{
    constexpr const char* failure = "cannot create a pipe for the child";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throwPlumbingError(failure);
    }
    // Both ends get an owner before either is moved, so a failure while moving leaks neither.
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    moveAboveStandardDescriptors(readEnd, failure);
    moveAboveStandardDescriptors(writeEnd, failure);
}

} // namespace

VornChildPlumbing::Terminal::Terminal()
{
    master.reset(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!master.isOpen() || ::grantpt(master.get()) != 0 || ::unlockpt(master.get()) != 0 ||
        ::ptsname_r(master.get(), slaveName.data(), slaveName.size()) != 0) {
        throwPlumbingError("cannot create a pseudo-terminal for the child");
    }
    moveAboveStandardDescriptors(master, "cannot create a pipe for the child");
    // Opened here only to set the terminal's modes before the child exists; it closes when the
    // constructor ends.
    const VornFileDescriptor slave(::open(slaveName.data(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    termios settings {};
    if (!slave.isOpen() || ::tcgetattr(slave.get(), &settings) != 0) {
        throwPlumbingError("cannot set up a pseudo-terminal for the child");
    }
    settings.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | IUCLC);
    // Without echo, a typed answer does not come back through the master, where the prompts are
    // read. Canonical mode stays on, so the child reads whole lines.
    settings.c_lflag &= ~static_cast<tcflag_t>(ISIG | IEXTEN | ECHO);
    settings.c_lflag |= ICANON;
    for (cc_t* c : {&settings.c_cc[VEOF], &settings.c_cc[VEOL], &settings.c_cc[VEOL2], &settings.c_cc[VERASE],
                    &settings.c_cc[VWERASE], &settings.c_cc[VKILL], &settings.c_cc[VREPRINT], &settings.c_cc[VINTR],
                    &settings.c_cc[VQUIT], &settings.c_cc[VSUSP], &settings.c_cc[VLNEXT], &settings.c_cc[VDISCARD],
                    &settings.c_cc[VSTART], &settings.c_cc[VSTOP]}) {
        *c = _POSIX_VDISABLE;
    }
    if (::tcsetattr(slave.get(), TCSANOW, &settings) != 0) {
        throwPlumbingError("cannot set up a pseudo-terminal for the child");
    }
}

VornChildPlumbing::VornChildPlumbing(const VornProcessRequest& request, VornSpawnSettings& settings)
    : captured(request.streams == VornChildStreams::captured)
    , feedsInput(request.standardInput.has_value() && !request.terminal.has_value())
{
    if (feedsInput) {
        makePipe(inputRead, inputWrite);
    }
    if (captured) {
        makePipe(outputRead, outputWrite);
        makePipe(errorRead, errorWrite);
    }
    if (request.terminal.has_value()) {
        terminal.emplace();
    }
    // A terminal wins over input bytes, and those over the null device. Inherited streams with
    // none of these add no action, so the child keeps this process's standard input.
    if (terminal.has_value()) {
        // Opened after the new session starts and without O_NOCTTY: it becomes the controlling terminal.
        settings.open(0, terminal->slaveName.data(), O_RDWR);
    } else if (feedsInput) {
        settings.duplicate(inputRead.get(), 0);
    } else if (captured || request.standardInputFromNullDevice) {
        settings.open(0, "/dev/null", O_RDONLY);
    }
    if (captured) {
        // The parent must close its copies of these write ends after the start, or its reads would
        // never reach end of file.
        settings.duplicate(outputWrite.get(), 1);
        settings.duplicate(errorWrite.get(), 2);
    }
}
