#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/core/VornSecureBuffer.h"

// The system clipboard as the core sees it: one item of several typed representations, and a change count
// that grows with every write by any program, this one included. Main thread only.
class VornClipboardPort {
public:
    // One representation of the item: a type name (a MIME type or a marker type) and its bytes, which may be
    // empty when the type's presence is the whole message.
    struct Representation {
        std::string type;
        VornSecureBuffer data;
    };

    static constexpr std::string_view plainTextType = "text/plain";

    virtual ~VornClipboardPort() = default;

    // Removes everything from the clipboard.
    virtual void clearContents() = 0;
    // Replaces the clipboard's contents with one item carrying every representation, in the given order.
    virtual void writeItem(std::vector<Representation> representations) = 0;
    // Grows with every change of the clipboard's contents, by any program.
    [[nodiscard]] virtual std::int64_t changeCount() const = 0;
};
