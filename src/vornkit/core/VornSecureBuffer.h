#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Overwrites the bytes with zeros in a way the optimiser may not remove. The one wiping function; secrets are
// normally held in VornSecureBuffer, whose storage is wiped whenever it is freed.
void vornSecureWipe(void* data, std::size_t size) noexcept;
// Overwrites a text's whole storage, up to its capacity, wherever it lies (inline in the object for a short
// text, else on the heap), then empties it. For decoded texts of a session that a lock must not leave behind.
void vornSecureWipe(std::string& text) noexcept;
// The same for bytes held in an ordinary vector.
void vornSecureWipe(std::vector<std::uint8_t>& bytes) noexcept;

namespace VornSecureWipeTesting {
// Sees every block a wiping allocator frees, after the wipe and just before the free, so a test can prove the
// bytes were wiped. Null (the default) turns it off.
using ReleaseObserver = void (*)(const std::uint8_t* data, std::size_t size);
void setReleaseObserver(ReleaseObserver observer) noexcept;
void released(const void* data, std::size_t size) noexcept;
} // namespace VornSecureWipeTesting

// Blocks of at least this many bytes are mapped on their own: kept out of core dumps, backed by large pages
// where the system allows (a vault's plaintext is megabytes: thousands of page faults fewer), and returned to
// the system as soon as they are freed.
inline constexpr std::size_t vornSecureMappedBlockBytes = std::size_t{1} << 20;
void* vornSecureMapBlock(std::size_t bytes);
void vornSecureUnmapBlock(void* block, std::size_t bytes) noexcept;
// Asks for large pages over the whole 2 MiB pages inside a block about to be filled (advice only).
void vornAdviseLargePages(void* block, std::size_t bytes) noexcept;

// Wipes every block it frees, so a reallocation never leaves an old copy of a secret behind.

template <typename T>
struct VornWipingAllocator {
    using value_type = T;
    VornWipingAllocator() noexcept = default;
    template <typename U>
    VornWipingAllocator(const VornWipingAllocator<U>&) noexcept {}
    T* allocate(std::size_t n)
    {
        if (n >= vornSecureMappedBlockBytes / sizeof(T) && n <= std::allocator_traits<std::allocator<T>>::max_size({})) {
            return static_cast<T*>(vornSecureMapBlock(n * sizeof(T)));
        }
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        vornSecureWipe(p, n * sizeof(T));
        VornSecureWipeTesting::released(p, n * sizeof(T));
        if (n >= vornSecureMappedBlockBytes / sizeof(T)) {
            vornSecureUnmapBlock(p, n * sizeof(T));
            return;
        }
        std::allocator<T>{}.deallocate(p, n);
    }
    // Elements made without a value are left as the block holds them (see VornSecureBuffer::forOverwrite).
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <typename U>
    bool operator==(const VornWipingAllocator<U>&) const noexcept { return true; }
};

// Move-only bytes of a secret (a password, a derived key, decrypted plaintext), wiped when destroyed.
// Copies are explicit through `copy()`; it has no stream operator, so a secret cannot be printed by accident.
class VornSecureBuffer {
public:
    using Storage = std::vector<std::uint8_t, VornWipingAllocator<std::uint8_t>>;

    VornSecureBuffer() = default;
    explicit VornSecureBuffer(std::size_t size) : m_bytes(size, 0) {}
    explicit VornSecureBuffer(std::span<const std::uint8_t> bytes) : m_bytes(bytes.begin(), bytes.end()) {}
    explicit VornSecureBuffer(std::string_view text) : m_bytes(text.begin(), text.end()) {}
    ~VornSecureBuffer() { wipe(); }
    // `size` bytes not set to anything, for a writer that fills every one of them: no pass of zeros first over
    // megabytes about to be overwritten.
    [[nodiscard]] static VornSecureBuffer forOverwrite(std::size_t size)
    {
        VornSecureBuffer buffer;
        buffer.m_bytes.resize(size);
        return buffer;
    }

    VornSecureBuffer(VornSecureBuffer&& other) noexcept : m_bytes(std::move(other.m_bytes)) { other.m_bytes.clear(); }
    VornSecureBuffer& operator=(VornSecureBuffer&& other) noexcept
    {
        if (this != &other) {
            wipe();
            m_bytes = std::move(other.m_bytes);
            other.m_bytes.clear();
        }
        return *this;
    }
    VornSecureBuffer(const VornSecureBuffer&) = delete;
    VornSecureBuffer& operator=(const VornSecureBuffer&) = delete;

    [[nodiscard]] VornSecureBuffer copy() const { return VornSecureBuffer(bytes()); }

    [[nodiscard]] std::size_t size() const noexcept { return m_bytes.size(); }
    [[nodiscard]] bool empty() const noexcept { return m_bytes.empty(); }
    [[nodiscard]] std::uint8_t* data() noexcept { return m_bytes.data(); }
    [[nodiscard]] const std::uint8_t* data() const noexcept { return m_bytes.data(); }
    [[nodiscard]] std::span<const std::uint8_t> bytes() const noexcept { return {m_bytes.data(), m_bytes.size()}; }
    [[nodiscard]] std::span<std::uint8_t> mutableBytes() noexcept { return {m_bytes.data(), m_bytes.size()}; }
    // The bytes as UTF-8 text (for a password). The view lives as long as the buffer is unchanged.
    [[nodiscard]] std::string_view view() const noexcept
    {
        return {reinterpret_cast<const char*>(m_bytes.data()), m_bytes.size()};
    }

    void append(std::span<const std::uint8_t> more) { m_bytes.insert(m_bytes.end(), more.begin(), more.end()); }
    void append(std::string_view more) { m_bytes.insert(m_bytes.end(), more.begin(), more.end()); }
    void push_back(std::uint8_t byte) { m_bytes.push_back(byte); }
    void resize(std::size_t size) { m_bytes.resize(size, 0); }
    // Reserving the final size first means appends never reallocate (each reallocation copies and wipes).
    void reserve(std::size_t capacity) { m_bytes.reserve(capacity); }
    [[nodiscard]] std::size_t capacity() const noexcept { return m_bytes.capacity(); }
    // Overwrites the bytes with zeros and empties the buffer.
    void wipe() noexcept
    {
        vornSecureWipe(m_bytes.data(), m_bytes.size());
        m_bytes.clear();
    }

    // Constant-time comparison, for check values and MACs.
    [[nodiscard]] bool equals(std::span<const std::uint8_t> other) const noexcept;
    friend bool operator==(const VornSecureBuffer& buffer, std::string_view text) noexcept
    {
        return buffer.equals({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }

private:
    Storage m_bytes;
};

// Constant-time comparison of two byte ranges of equal length; false when the lengths differ.
[[nodiscard]] bool vornConstantTimeEquals(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) noexcept;
