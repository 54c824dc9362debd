// Linked into a program (not into any library), this file makes every heap block the program frees or moves be
// overwritten before glibc takes it back: Qt and the other libraries free copies of secrets they never wipe, and
// glibc's own free fill (M_PERTURB) skips the blocks its per-thread cache keeps, which can only be turned off before
// the program starts.
//
// The program's own definitions come first in the dynamic linker's search, so every library's calls (and libraries
// opened later) reach these. The whole allocator family is defined, each a thin call into glibc, so that a
// preloaded allocator (LD_PRELOAD) cannot take a share of the blocks: it would own blocks this file then hands to
// glibc, and it would have no fill. Nothing here allocates or keeps state, so there is no start-up order, no lock
// and no recursion.
//
// Only for builds on glibc's allocator: a sanitizer replaces malloc itself, and its programs use its own fill.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#error "built with a sanitizer, whose allocator replaces glibc's: this file must be built without it"
#endif

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" {
// glibc's allocator under the names it exports for programs that wrap it.
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void* __libc_valloc(std::size_t size);
void* __libc_pvalloc(std::size_t size);
void __libc_free(void* block);
}

namespace {

// glibc's chunk header, the word before each block: the chunk's size with three flags in its low bits. A block of a
// mapping of its own carries one header word more and goes back to the system whole when freed.
constexpr std::size_t headerWord = sizeof(std::size_t);
constexpr std::size_t flagBits = 0x7;
constexpr std::size_t ownMappingFlag = 0x2;

std::size_t chunkWord(const void* block) noexcept
{
    std::size_t word = 0;
    std::memcpy(&word, static_cast<const unsigned char*>(block) - headerWord, sizeof word);
    return word;
}

bool isOwnMapping(const void* block) noexcept
{
    return (chunkWord(block) & ownMappingFlag) != 0;
}

// What glibc's malloc_usable_size answers, read here because a preloaded allocator may answer that name instead.
std::size_t usableSize(const void* block) noexcept
{
    const std::size_t chunk = chunkWord(block) & ~flagBits;
    return isOwnMapping(block) ? chunk - 2 * headerWord : chunk - headerWord;
}

void wipe(void* block, std::size_t from, std::size_t to) noexcept
{
    if (to > from)
        ::explicit_bzero(static_cast<unsigned char*>(block) + from, to - from);
}

} // namespace

extern "C" {

std::size_t malloc_usable_size(void* block) noexcept
{
    return block == nullptr ? 0 : usableSize(block);
}

void free(void* block) noexcept
{
    if (block == nullptr)
        return;
    // A mapping of its own is unmapped at once, and the kernel clears its pages before any other use.
    if (!isOwnMapping(block))
        wipe(block, 0, usableSize(block));
    __libc_free(block);
}

// Old libraries still link this name.
void cfree(void* block) noexcept
{
    free(block);
}

void* malloc(std::size_t size) noexcept
{
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    return __libc_calloc(count, size);
}

// glibc grows or moves a block inside its heap and frees the old one past this file's free, so a block of the heap
// is grown by hand: a new block, the bytes copied, the old one wiped and freed. A shrink wipes the tail first; glibc
// then keeps the block where it is and frees only what follows. A block of its own mapping is remapped or unmapped.
void* realloc(void* block, std::size_t size) noexcept
{
    if (block == nullptr)
        return __libc_malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    if (isOwnMapping(block))
        return __libc_realloc(block, size);
    const std::size_t usable = usableSize(block);
    if (size <= usable) {
        wipe(block, size, usable);
        return __libc_realloc(block, size);
    }
    void* moved = __libc_malloc(size);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, usable);
    free(block);
    return moved;
}

void* reallocarray(void* block, std::size_t count, std::size_t size) noexcept
{
    std::size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

void* memalign(std::size_t alignment, std::size_t size) noexcept
{
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

void* valloc(std::size_t size) noexcept
{
    return __libc_valloc(size);
}

void* pvalloc(std::size_t size) noexcept
{
    return __libc_pvalloc(size);
}

} // extern "C"
