#include "kelo/core/services/VaultFileOrders.h"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "vornkit/files/VornPrivateFile.h"

namespace {

using Path = std::filesystem::path;

// The path's text, absolute: all that is known of a place whose folder cannot be reached (yet).
[[nodiscard]] std::string textOf(const Path& path)
{
    std::error_code error;
    const Path absolute = std::filesystem::absolute(path, error);
    return "path:" + (error ? path : absolute).lexically_normal().string();
}

// Where `file` (a path with no link at its end) lies: its folder, by device and inode, whatever links, bind mounts
// or "." and ".." lead there, and its name in that folder.
[[nodiscard]] std::string placeOf(const Path& file)
{
    const Path name = file.filename();
    if (name.empty() || name == "." || name == "..") {
        return textOf(file);
    }
    const Path parent = file.parent_path();
    struct stat folder {};
    if (::stat((parent.empty() ? Path(".") : parent).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
        return textOf(file);
    }
    return std::to_string(folder.st_dev) + ":" + std::to_string(folder.st_ino) + "/" + name.string();
}

template <typename Key>
void removeFrom(std::deque<Key>& keys, const Key& key)
{
    keys.erase(std::remove(keys.begin(), keys.end(), key), keys.end());
}

// Drops `key` from the index only while it still leads to `order`: another order may have taken it since.
template <typename Index, typename Key, typename Order>
void forgetIfHeldBy(Index& index, const Key& key, const Order& order)
{
    if (const auto at = index.find(key); at != index.end() && at->second == order) {
        index.erase(at);
    }
}

} // namespace

VaultFileOrders::Identity VaultFileOrders::Identity::of(const Path& path)
{
    Path file = path;
    try {
        file = VornPrivateFile::followLinks(path);
    } catch (const std::exception&) {
        // A link to nothing, or a loop: the link itself is what the name reaches.
    }
    Identity identity{placeOf(file), std::nullopt};
    struct stat info {};
    if (::stat(file.c_str(), &info) == 0) {
        identity.node = Node{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    }
    return identity;
}

VaultFileOrders::Identity VaultFileOrders::Identity::of(const VaultFileStamp& stamp, const Path& path)
{
    Identity identity = stamp.file.empty() ? of(path) : Identity{placeOf(stamp.file), std::nullopt};
    identity.node = Node{stamp.device, stamp.inode};
    return identity;
}

std::shared_ptr<VaultFileOrders> VaultFileOrders::make()
{
    return std::shared_ptr<VaultFileOrders>(new VaultFileOrders());
}

void VaultFileOrders::post(const Identity& file, Step step)
{
    const std::lock_guard lock(m_mutex);
    // Under the lock: the order found cannot be forgotten as idle before the step is in it.
    findLocked(file)->sequence->post(std::move(step));
}

void VaultFileOrders::postAfter(const Identity& first, const Identity& file, const Path& then, Step step)
{
    const std::lock_guard lock(m_mutex);
    const std::shared_ptr<Order> after = findLocked(first);
    const std::shared_ptr<Order> order = findLocked(file);
    if (after == order) {
        order->sequence->post(std::move(step));
        return;
    }
    // Handed on when its turn comes in the first order, never waited for there: the step that hands it on ends at
    // once, so neither order waits for the other.
    after->sequence->post([self = shared_from_this(), then, step = std::move(step)]() mutable {
        self->post(Identity::of(then), std::move(step));
    });
}

std::shared_ptr<VaultFileSequence> VaultFileOrders::sequenceOf(const Identity& file)
{
    const std::lock_guard lock(m_mutex);
    return findLocked(file)->sequence;
}

void VaultFileOrders::join(const Identity& file)
{
    const std::lock_guard lock(m_mutex);
    std::shared_ptr<Order> order;
    if (const auto known = m_byPlace.find(file.place); known != m_byPlace.end()) {
        order = known->second;
    } else if (std::shared_ptr<Order> running = runningOrderLocked()) {
        // A file the step made where none was known (a new vault, a folder made for it).
        order = std::move(running);
    } else if (const auto byNode = file.node ? m_byNode.find(*file.node) : m_byNode.end(); byNode != m_byNode.end()) {
        order = byNode->second;
    } else {
        order = makeOrderLocked();
    }
    addPlaceLocked(order, file.place);
    if (file.node) {
        // The file at this place has this inode now: an order that knew the number from a file since deleted no
        // longer draws the names of this one to itself.
        addNodeLocked(order, *file.node);
    }
    order->lastUsed = ++m_uses;
}

void VaultFileOrders::waitUntilIdle()
{
    // Twice: a step of the first round may have handed one on to an order already waited for.
    for (int round = 0; round < 2; ++round) {
        for (const std::shared_ptr<VaultFileSequence>& sequence : sequences()) {
            sequence->waitUntilIdle();
        }
    }
}

bool VaultFileOrders::isIdle() const
{
    const std::vector<std::shared_ptr<VaultFileSequence>> all = sequences();
    return std::all_of(all.begin(), all.end(), [](const auto& sequence) { return sequence->isIdle(); });
}

std::vector<std::shared_ptr<VaultFileSequence>> VaultFileOrders::sequences() const
{
    const std::lock_guard lock(m_mutex);
    std::vector<std::shared_ptr<VaultFileSequence>> all;
    all.reserve(m_orders.size());
    for (const std::shared_ptr<Order>& order : m_orders) {
        all.push_back(order->sequence);
    }
    return all;
}

std::shared_ptr<VaultFileOrders::Order> VaultFileOrders::findLocked(const Identity& file)
{
    std::shared_ptr<Order> order;
    if (const auto known = m_byPlace.find(file.place); known != m_byPlace.end()) {
        // The place first: the inode may be a number another, deleted file had.
        order = known->second;
    } else if (const auto byNode = file.node ? m_byNode.find(*file.node) : m_byNode.end(); byNode != m_byNode.end()) {
        // Another name of a file an order knows (a hard link, a file bind-mounted elsewhere).
        order = byNode->second;
    } else {
        order = makeOrderLocked();
    }
    addPlaceLocked(order, file.place);
    if (file.node) {
        const auto byNode = m_byNode.find(*file.node);
        // Never taken from another order on a look-up alone: only a read or write says which file has it now.
        if (byNode == m_byNode.end() || byNode->second == order) {
            addNodeLocked(order, *file.node);
        }
    }
    order->lastUsed = ++m_uses;
    return order;
}

std::shared_ptr<VaultFileOrders::Order> VaultFileOrders::makeOrderLocked()
{
    forgetIdleOrdersLocked();
    auto order = std::make_shared<Order>();
    order->sequence = VaultFileSequence::make();
    m_orders.push_back(order);
    return order;
}

std::shared_ptr<VaultFileOrders::Order> VaultFileOrders::runningOrderLocked() const
{
    const VaultFileSequence* running = VaultFileSequence::running();
    if (running == nullptr) {
        return nullptr;
    }
    const auto found = std::find_if(m_orders.begin(), m_orders.end(),
                                    [running](const auto& order) { return order->sequence.get() == running; });
    return found == m_orders.end() ? nullptr : *found;
}

void VaultFileOrders::addPlaceLocked(const std::shared_ptr<Order>& order, const std::string& place)
{
    removeFrom(order->places, place);
    order->places.push_back(place);
    m_byPlace[place] = order;
    while (order->places.size() > placesPerOrder) {
        forgetIfHeldBy(m_byPlace, order->places.front(), order);
        order->places.pop_front();
    }
}

void VaultFileOrders::addNodeLocked(const std::shared_ptr<Order>& order, const Node& node)
{
    std::shared_ptr<Order>& holder = m_byNode[node];
    if (holder && holder != order) {
        removeFrom(holder->nodes, node);
    }
    holder = order;
    removeFrom(order->nodes, node);
    order->nodes.push_back(node);
    while (order->nodes.size() > nodesPerOrder) {
        forgetIfHeldBy(m_byNode, order->nodes.front(), order);
        order->nodes.pop_front();
    }
}

void VaultFileOrders::forgetIdleOrdersLocked()
{
    if (m_orders.size() < idleOrdersKept) {
        return;
    }
    std::vector<std::shared_ptr<Order>> idle;
    for (const std::shared_ptr<Order>& order : m_orders) {
        if (order->sequence->isIdle()) {
            idle.push_back(order);
        }
    }
    std::sort(idle.begin(), idle.end(), [](const auto& a, const auto& b) { return a->lastUsed < b->lastUsed; });
    // Under the lock, so no step can be on its way to one of them: every step is posted under it.
    for (const std::shared_ptr<Order>& order : idle) {
        if (m_orders.size() < idleOrdersKept) {
            break;
        }
        for (const std::string& place : order->places) {
            forgetIfHeldBy(m_byPlace, place, order);
        }
        for (const Node& node : order->nodes) {
            forgetIfHeldBy(m_byNode, node, order);
        }
        m_orders.erase(std::find(m_orders.begin(), m_orders.end(), order));
    }
}
