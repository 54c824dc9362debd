#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vornkit/core/VornSecureBuffer.h"

// Records every block handed to the wiping release hook while it lives: where it was, how long, and whether it
// held only zeros by then. One at a time; releases from worker threads are recorded too.
class VornWipeRecorder {
public:
    struct Block {
        std::uintptr_t begin = 0;
        std::size_t size = 0;
        bool zero = false;
    };

    VornWipeRecorder()
    {
        std::lock_guard lock(mutex());
        blocks().clear();
        VornSecureWipeTesting::setReleaseObserver(record);
    }
    ~VornWipeRecorder() { VornSecureWipeTesting::setReleaseObserver(nullptr); }
    VornWipeRecorder(const VornWipeRecorder&) = delete;
    VornWipeRecorder& operator=(const VornWipeRecorder&) = delete;

    // Whether a wiped block covering `address` was released.
    [[nodiscard]] bool sawWipedBlockAt(const void* address) const
    {
        const auto at = reinterpret_cast<std::uintptr_t>(address);
        std::lock_guard lock(mutex());
        return std::any_of(blocks().begin(), blocks().end(),
                           [at](const Block& block) { return block.zero && at >= block.begin && at < block.begin + block.size; });
    }
    [[nodiscard]] std::vector<Block> released() const
    {
        std::lock_guard lock(mutex());
        return blocks();
    }

private:
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static std::vector<Block>& blocks()
    {
        static std::vector<Block> instance;
        return instance;
    }
    static void record(const std::uint8_t* data, std::size_t size)
    {
        const bool zero = std::all_of(data, data + size, [](std::uint8_t byte) { return byte == 0; });
        std::lock_guard lock(mutex());
        blocks().push_back({reinterpret_cast<std::uintptr_t>(data), size, zero});
    }
};
