#pragma once

#include <stdexcept>

// Turns a terminal's echo off for its lifetime and puts the saved attributes back when destroyed. While it
// lives, SIGINT and SIGTERM first restore the attributes, then take their previous action, so Ctrl-C at a
// password prompt never leaves the terminal silent. Only one guard may be alive at a time.
class TerminalEchoGuard {
public:
    // The descriptor's attributes cannot be read, or another guard is alive.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit TerminalEchoGuard(int fd);
    ~TerminalEchoGuard();

    TerminalEchoGuard(const TerminalEchoGuard&) = delete;
    TerminalEchoGuard& operator=(const TerminalEchoGuard&) = delete;
};
