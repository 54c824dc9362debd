/*
 * Cuts chunks at line ends and carries two things between calls: the unfinished line, and whether
 * the last line ended in a carriage return. Fed "a\r" and then "\nb", it delivers "a" at once,
 * skips the line feed and keeps "b" for finish.
 */
#include "vornkit/net/http/VornHttpLineSplitter.h"

#include "vornkit/net/http/VornHttpError.h"

VornHttpLineSplitter::VornHttpLineSplitter(std::size_t maximumLineBytes) : m_maximumLineBytes(maximumLineBytes) {}

bool VornHttpLineSplitter::feed(std::string_view chunk, const LineHandler& onLine)
{
    std::size_t position = 0;
    while (position < chunk.size()) {
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (chunk[position] == '\n') {
                ++position;
                continue;
            }
        }
        const std::size_t end = chunk.find_first_of("\r\n", position);
        const std::size_t stop = end == std::string_view::npos ? chunk.size() : end;
        // Tested before appending, so the pending text never exceeds the limit; a line of exactly
        // that length passes.
        if (m_pending.size() + (stop - position) > m_maximumLineBytes) {
            throw VornHttpError(VornHttpError::Kind::lineTooLong, "over " + std::to_string(m_maximumLineBytes) + " bytes");
        }
        m_pending.append(chunk.substr(position, stop - position));
        if (end == std::string_view::npos) {
            return true;
        }
        m_afterCarriageReturn = chunk[end] == '\r';
        position = end + 1;
        std::string line;
        // Swapping empties the pending text before the handler runs, so the next line starts clean
        // even if the handler throws.
        line.swap(m_pending);
        if (!onLine(line)) {
            return false;
        }
    }
    return true;
}

bool VornHttpLineSplitter::finish(const LineHandler& onLine)
{
    if (m_pending.empty()) {
        return true;
    }
    std::string line;
    line.swap(m_pending);
    return onLine(line);
}
