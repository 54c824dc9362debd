#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "kelo/core/services/VaultFileSequence.h"
#include "kelo/core/services/VaultFileStamp.h"

// The orders of the vault files of one store: one sequence for each file, whatever name reaches it. A file is
// known by what does not depend on the name used: its place (the folder it lies in, by device and inode, and its
// name there) and its own device and inode. The place stays the same across the program's saves, which rename a
// new file over the old, and through a linked folder or a bind mount; the inode joins another name of the same file
// (a hard link) to its order. The place is asked first: inode numbers are reused once a file is deleted, and
// joining an unrelated order only makes two files wait for each other, while splitting one file's work over two
// orders would let two steps on it run at once.
//
// Steps never wait for another sequence: a step hands work on by posting it, never by waiting for it. So however
// names and files join orders, no two orders can wait for each other.
class VaultFileOrders : public std::enable_shared_from_this<VaultFileOrders> {
public:
    using Path = std::filesystem::path;
    using Step = VaultFileSequence::Step;

    struct Node {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        auto operator<=>(const Node&) const = default;
    };

    // What tells a file apart from every other, as far as it can be known now.
    struct Identity {
        // "<device>:<inode>/<name>" of the folder the file lies in, after the path's links and its folders'
        // links; the path's text when that folder cannot be reached.
        std::string place;
        // None when no file is there (yet).
        std::optional<Node> node;

        // The file `path` leads to now.
        [[nodiscard]] static Identity of(const Path& path);
        // The file a stamp was taken of, as it lies now; `path` (the name the stamp was taken under) when the
        // stamp does not say which file it was.
        [[nodiscard]] static Identity of(const VaultFileStamp& stamp, const Path& path);

        bool operator==(const Identity&) const = default;
    };

    // How many places and inodes an order remembers: the least recently used go first. A long session's saves
    // each leave an inode behind; the ones in use are touched at every step.
    static constexpr std::size_t placesPerOrder = 16;
    static constexpr std::size_t nodesPerOrder = 16;
    // Orders with nothing to run beyond this many are forgotten, the least recently used first; a file whose
    // order was forgotten gets a new one, which cannot overlap the old one since nothing runs there.
    static constexpr std::size_t idleOrdersKept = 64;

    [[nodiscard]] static std::shared_ptr<VaultFileOrders> make();
    VaultFileOrders(const VaultFileOrders&) = delete;
    VaultFileOrders& operator=(const VaultFileOrders&) = delete;

    // Runs `step` after every step posted before it to the order of `file`.
    void post(const Identity& file, Step step);
    // The same, once every step posted before it to the order of `first` has run, when `first` is in another
    // order than `file`: it is posted there to hand `step` on to the order the path `then` leads to at that time.
    void postAfter(const Identity& first, const Identity& file, const Path& then, Step step);
    // The sequence of the order of `file`.
    [[nodiscard]] std::shared_ptr<VaultFileSequence> sequenceOf(const Identity& file);
    // A file just read or written (what its holder now remembers of it): it joins the order of its place; when
    // the place is new, the order of the step that did it, else the order its inode was known in.
    void join(const Identity& file);

    // Returns once every step posted before the call has run, also the steps handed on by them.
    void waitUntilIdle();
    [[nodiscard]] bool isIdle() const;

private:
    VaultFileOrders() = default;

    struct Order {
        std::shared_ptr<VaultFileSequence> sequence;
        std::deque<std::string> places;
        std::deque<Node> nodes;
        std::uint64_t lastUsed = 0;
    };

    [[nodiscard]] std::shared_ptr<Order> findLocked(const Identity& file);
    [[nodiscard]] std::shared_ptr<Order> makeOrderLocked();
    [[nodiscard]] std::shared_ptr<Order> runningOrderLocked() const;
    void addPlaceLocked(const std::shared_ptr<Order>& order, const std::string& place);
    void addNodeLocked(const std::shared_ptr<Order>& order, const Node& node);
    void forgetIdleOrdersLocked();
    [[nodiscard]] std::vector<std::shared_ptr<VaultFileSequence>> sequences() const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Order>> m_orders;
    std::map<std::string, std::shared_ptr<Order>> m_byPlace;
    std::map<Node, std::shared_ptr<Order>> m_byNode;
    std::uint64_t m_uses = 0;
};
