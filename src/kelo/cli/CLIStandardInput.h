#pragma once

#include <cstddef>
#include <optional>

#include "vornkit/core/VornSecureBuffer.h"

// Where the master password is read from: the tool's standard input, either to its end (--password-stdin) or
// one line from a terminal with echo off. Tests substitute their own source.
class CLIStandardInput {
public:
    enum class Status {
        complete,        // `bytes` holds what was read
        tooLong,         // more than the limit arrived; `bytes` is empty
        readFailed,      // a read error; `bytes` is empty
        endOfInput,      // a terminal line: the input ended before any byte
        noTerminalState, // a terminal line: its attributes could not be read, nothing was read
    };

    struct ReadResult {
        Status status = Status::complete;
        VornSecureBuffer bytes;
    };

    virtual ~CLIStandardInput() = default;

    [[nodiscard]] virtual bool isTerminal() const = 0;
    // Everything up to the end of input, at most `limit` bytes; from a terminal, read with echo off.
    [[nodiscard]] virtual ReadResult readToEnd(std::size_t limit) = 0;
    // One line without its terminator ("\n" or "\r\n"), read with terminal echo off; echo is restored before it
    // returns, also when the read fails. A partial line at the end of input counts as a line.
    [[nodiscard]] virtual ReadResult readHiddenLine(std::size_t limit) = 0;
};
