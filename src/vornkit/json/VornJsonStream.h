#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vornkit/json/VornJson.h"

// Reading a JSON document whose records are handed on one by one instead of all kept in one tree, and whose
// parts the reader never looks at are not built at all, so a large or hostile document costs about its own size.
namespace VornJson {

// One step from a container to a value in it: the key of an object member or the index of an array element. The
// key is the one in the tree being built, valid while the step is on the path.
struct PathStep {
    std::string_view key;
    std::size_t index = 0;
    bool inArray = false;

    [[nodiscard]] bool isKey(std::string_view name) const { return !inArray && key == name; }
};
using Path = std::vector<PathStep>;

// Every callback is optional. Paths run from the top-level value.
struct StreamedValues {
    // Whether the elements of the array at `arrayPath` go to `onElement` instead of into the array, which stays
    // empty in its parent.
    std::function<bool(const Path& arrayPath)> streams;
    // Whether the value of the object member at `memberPath` is built; one that is not is still read (and must
    // be valid JSON) but stands as null. Without this callback every member is built.
    std::function<bool(const Path& memberPath)> keeps;
    // Whether the element at `elementPath` of an array that is not streamed is built; one that is not is still read
    // (and must be valid JSON) but left out of its array. Without this callback every element is built.
    std::function<bool(const Path& elementPath)> keepsElement;
    // A streamed array opens; a repeated key opens its array again.
    std::function<void(const Path& arrayPath)> onStart;
    // A complete element of a streamed array; `path` ends with its index. Streamed arrays inside it were handed
    // on first and are empty here. The handler may take the element's contents.
    std::function<void(const Path& path, Json& element)> onElement;
    // About how many bytes the trees being built hold now (the document's own and each element not yet handed on),
    // after each value, key or container built into them; it may throw to stop a text whose tree would grow too
    // large. An element's bytes leave the count once it has been handed on.
    std::function<void(std::size_t heldBytes)> onHeld;
};

// Parses as parse does (the same errors, the same nesting bound), handing elements on as `handler` says. An error
// later in the text still throws, after some elements were handed on; what the callbacks throw passes through.
[[nodiscard]] Json parseStreaming(std::string_view text, const StreamedValues& handler);

// Throws as parse does for text parse refuses, building nothing: the exact error of text known to be faulty.
void validate(std::string_view text);

} // namespace VornJson
