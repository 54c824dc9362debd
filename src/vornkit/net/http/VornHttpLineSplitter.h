#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

// Splits a byte stream that arrives in arbitrary chunks into lines. A line feed, a carriage return, or the
// pair CR LF ends a line (the pair counts once, also when it is split across chunks). A line that grows past
// `maximumLineBytes` without ending throws VornHttpError(lineTooLong), so a peer that never ends a line cannot
// make the buffer grow without bound.
class VornHttpLineSplitter {
public:
    using LineHandler = std::function<bool(std::string_view line)>; // false: stop, read no further

    explicit VornHttpLineSplitter(std::size_t maximumLineBytes);

    // Hands every completed line to `onLine`; returns false when the handler asked to stop.
    bool feed(std::string_view chunk, const LineHandler& onLine);
    // Hands the unterminated last line, if any bytes are pending.
    bool finish(const LineHandler& onLine);

private:
    std::size_t m_maximumLineBytes;
    std::string m_pending;
    bool m_afterCarriageReturn = false;
};
