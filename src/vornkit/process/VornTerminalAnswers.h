#pragma once

#include "vornkit/core/VornSecureBuffer.h"

// A private pseudo-terminal as the child's controlling terminal and standard input; each of the first `count`
// prompts (terminal output ending in ": ") is answered with `answer` and a line feed, and a further prompt
// ends the child. No byte of the answer is special to the terminal; it must hold no CR, LF or NUL.
struct VornTerminalAnswers {
    VornSecureBuffer answer;
    int count = 0;
};
