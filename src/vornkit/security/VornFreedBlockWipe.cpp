// Linked into a program (not into any library), this file makes every heap block the program frees or moves be
// overwritten before the allocator takes it back: Qt and the other libraries free copies of secrets they never wipe,
// and glibc's own free fill (M_PERTURB) skips the blocks its per-thread cache keeps, which can only be turned off
// before the program starts.
//
// The program's own definitions come first in the dynamic linker's search, so every library's calls (and libraries
// opened later) reach these: the C allocator family and C++'s operators new and delete, which a preloaded allocator
// (LD_PRELOAD, as some launchers set) defines too and would otherwise take past the wipe. Each entry point calls what
// the process would have called without this file, the next definition of its name: glibc's, or a preloaded
// allocator's. The size of a block is asked of the allocator whose free takes it; glibc's chunk header is read
// directly only when glibc's allocator is the one in use, since another allocator's blocks have no such header.
//
// The allocator is looked up on the first call, through the dynamic linker, which takes nothing from the heap for it.
// Nothing else keeps state or takes a lock.
//
// Only for builds on the system's allocator: a sanitizer replaces malloc itself, and its programs use its own fill.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#error "built with a sanitizer, whose allocator replaces glibc's: this file must be built without it"
#endif

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The allocator the process uses beside this file.
struct Allocator {
    void* (*malloc)(std::size_t);
    void* (*calloc)(std::size_t, std::size_t);
    void* (*realloc)(void*, std::size_t);
    void (*free)(void*);
    void* (*memalign)(std::size_t, std::size_t);
    // The bytes of a block its free takes back; null when that allocator cannot say, and then nothing is wiped, as
    // where it answers 0.
    std::size_t (*usableSize)(void*);
    // glibc's own allocator: its chunk header is read directly.
    bool isGlibc;
};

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

// What glibc's malloc_usable_size answers for a block of glibc's heap, without the call.
std::size_t glibcUsableSize(const void* block) noexcept
{
    const std::size_t chunk = chunkWord(block) & ~flagBits;
    return isOwnMapping(block) ? chunk - 2 * headerWord : chunk - headerWord;
}

void wipe(void* block, std::size_t from, std::size_t to) noexcept
{
    if (to > from)
        ::explicit_bzero(static_cast<unsigned char*>(block) + from, to - from);
}

// The shared object a function lives in.
const void* objectOf(const void* function) noexcept
{
    Dl_info info {};
    return function != nullptr && ::dladdr(function, &info) != 0 ? info.dli_fbase : nullptr;
}

template <class Function>
Function nextDefinition(const char* name) noexcept
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

[[noreturn]] void cannotContinue(const char* message) noexcept
{
    (void)!::write(STDERR_FILENO, message, std::strlen(message));
    std::abort();
}

// Set while this thread looks the allocator up: a lookup that asked for memory would have no allocator to get it from.
__attribute__((tls_model("initial-exec"))) thread_local bool lookingUp = false;

Allocator lookUp() noexcept
{
    if (lookingUp)
        cannotContinue("VornKelo: the dynamic linker asked for memory while the allocator was being looked up\n");
    lookingUp = true;
    Allocator found {
        nextDefinition<decltype(Allocator::malloc)>("malloc"),
        nextDefinition<decltype(Allocator::calloc)>("calloc"),
        nextDefinition<decltype(Allocator::realloc)>("realloc"),
        nextDefinition<decltype(Allocator::free)>("free"),
        nextDefinition<decltype(Allocator::memalign)>("memalign"),
        nextDefinition<decltype(Allocator::usableSize)>("malloc_usable_size"),
        false,
    };
    if (found.malloc == nullptr || found.calloc == nullptr || found.realloc == nullptr || found.free == nullptr ||
        found.memalign == nullptr)
        cannotContinue("VornKelo: no allocator found after the program's own entry points\n");
    // A size is only asked of the allocator that frees the block; one that has no answer of its own gets no wipe
    // rather than another allocator's guess.
    const void* freesBlocks = objectOf(reinterpret_cast<const void*>(found.free));
    if (objectOf(reinterpret_cast<const void*>(found.usableSize)) != freesBlocks)
        found.usableSize = nullptr;
    const void* glibc = objectOf(::dlsym(RTLD_NEXT, "gnu_get_libc_version"));
    found.isGlibc = glibc != nullptr && freesBlocks == glibc && found.usableSize != nullptr &&
                    objectOf(reinterpret_cast<const void*>(found.malloc)) == glibc &&
                    objectOf(reinterpret_cast<const void*>(found.calloc)) == glibc &&
                    objectOf(reinterpret_cast<const void*>(found.realloc)) == glibc &&
                    objectOf(reinterpret_cast<const void*>(found.memalign)) == glibc;
    lookingUp = false;
    return found;
}

Allocator foundAllocator {};
std::atomic_flag foundClaimed = ATOMIC_FLAG_INIT;
std::atomic<const Allocator*> knownAllocator {nullptr};
// What a thread looked up before the allocator was known to all.
__attribute__((tls_model("initial-exec"))) thread_local Allocator lookedUp {};

// The allocator, looked up on the first call. Threads that meet before it is known each look it up (the answers are
// equal): none waits for another, which may hold the dynamic linker's lock and be asking for memory.
const Allocator& allocator() noexcept
{
    if (const Allocator* known = knownAllocator.load(std::memory_order_acquire); known != nullptr) [[likely]]
        return *known;
    lookedUp = lookUp();
    if (!foundClaimed.test_and_set(std::memory_order_acq_rel)) {
        foundAllocator = lookedUp;
        knownAllocator.store(&foundAllocator, std::memory_order_release);
    }
    return lookedUp;
}

// The bytes of `block` that are its own, or none where the allocator that owns it cannot say; on glibc's heap, none
// for a mapping of its own, which the kernel clears before any other use.
std::size_t bytesToWipe(const Allocator& owner, void* block) noexcept
{
    if (owner.isGlibc)
        return isOwnMapping(block) ? 0 : glibcUsableSize(block);
    return owner.usableSize != nullptr ? owner.usableSize(block) : 0;
}

std::size_t pageSize() noexcept
{
    return static_cast<std::size_t>(::getpagesize());
}

void* alignedBlock(std::size_t alignment, std::size_t size) noexcept
{
    const Allocator& owner = allocator();
    return owner.memalign(alignment, size);
}

// glibc's realloc grows or moves a block inside its heap and frees the old one past this file's free, so a block of
// the heap is grown by hand: a new block, the bytes copied, the old one wiped and freed. A shrink wipes the tail
// first; glibc then keeps the block where it is and frees only what follows. A block of its own mapping is remapped
// or unmapped.
void* glibcRealloc(const Allocator& glibc, void* block, std::size_t size) noexcept
{
    if (isOwnMapping(block))
        return glibc.realloc(block, size);
    const std::size_t usable = glibcUsableSize(block);
    if (size <= usable) {
        wipe(block, size, usable);
        return glibc.realloc(block, size);
    }
    void* moved = glibc.malloc(size);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, usable);
    ::free(block);
    return moved;
}

// Another allocator keeps no promise about where a block goes, even when it shrinks: a block that still fits and is
// not much larger than asked stays where it is, its tail wiped; any other is moved by hand. Without a size (tcmalloc
// answers 0 until its own initialiser has run, after those of the libraries it was preloaded before) the allocator
// moves it: what was never known cannot be copied.
void* otherRealloc(const Allocator& owner, void* block, std::size_t size) noexcept
{
    const std::size_t usable = owner.usableSize != nullptr ? owner.usableSize(block) : 0;
    if (usable == 0)
        return owner.realloc(block, size);
    if (size <= usable && size >= usable / 2) {
        wipe(block, size, usable);
        return block;
    }
    void* moved = owner.malloc(size);
    if (moved == nullptr)
        return nullptr;
    std::memcpy(moved, block, std::min(size, usable));
    ::free(block);
    return moved;
}

// As the C++ library's own operator new: a null block asks the new-handler, or throws.
void* newBlock(std::size_t size, std::size_t alignment)
{
    if (size == 0)
        size = 1;
    for (;;) {
        void* block = alignment == 0 ? ::malloc(size) : alignedBlock(std::max(alignment, sizeof(void*)), size);
        if (block != nullptr)
            return block;
        const std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}

void* newBlockOrNull(std::size_t size, std::size_t alignment) noexcept
{
    try {
        return newBlock(size, alignment);
    } catch (...) {
        return nullptr;
    }
}

} // namespace

extern "C" {

std::size_t malloc_usable_size(void* block) noexcept
{
    if (block == nullptr)
        return 0;
    const Allocator& owner = allocator();
    if (owner.isGlibc)
        return glibcUsableSize(block);
    return owner.usableSize != nullptr ? owner.usableSize(block) : 0;
}

void free(void* block) noexcept
{
    if (block == nullptr)
        return;
    const Allocator& owner = allocator();
    wipe(block, 0, bytesToWipe(owner, block));
    owner.free(block);
}

// Old libraries still link this name.
void cfree(void* block) noexcept
{
    free(block);
}

void* malloc(std::size_t size) noexcept
{
    const Allocator& owner = allocator();
    return owner.malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    const Allocator& owner = allocator();
    return owner.calloc(count, size);
}

void* realloc(void* block, std::size_t size) noexcept
{
    const Allocator& owner = allocator();
    if (block == nullptr)
        return owner.malloc(size);
    if (size == 0) {
        free(block);
        return nullptr;
    }
    return owner.isGlibc ? glibcRealloc(owner, block, size) : otherRealloc(owner, block, size);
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
    return alignedBlock(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
{
    return alignedBlock(alignment, size);
}

int posix_memalign(void** result, std::size_t alignment, std::size_t size) noexcept
{
    if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
        return EINVAL;
    void* block = alignedBlock(alignment, size);
    if (block == nullptr)
        return ENOMEM;
    *result = block;
    return 0;
}

// Both made of memalign, as glibc makes them, so that every block comes from the allocator whose free takes it
// (not every allocator defines them).
void* valloc(std::size_t size) noexcept
{
    return alignedBlock(pageSize(), size);
}

void* pvalloc(std::size_t size) noexcept
{
    const std::size_t page = pageSize();
    if (size > SIZE_MAX - (page - 1)) {
        errno = ENOMEM;
        return nullptr;
    }
    return alignedBlock(page, (size + page - 1) & ~(page - 1));
}

} // extern "C"

// C++'s replaceable allocation functions, as the C++ library defines them, on the entry points above.
void* operator new(std::size_t size)
{
    return newBlock(size, 0);
}

void* operator new[](std::size_t size)
{
    return newBlock(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return newBlock(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return newBlock(size, static_cast<std::size_t>(alignment));
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return newBlockOrNull(size, 0);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return newBlockOrNull(size, 0);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return newBlockOrNull(size, static_cast<std::size_t>(alignment));
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return newBlockOrNull(size, static_cast<std::size_t>(alignment));
}

void operator delete(void* block) noexcept
{
    ::free(block);
}

void operator delete[](void* block) noexcept
{
    ::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    ::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    ::free(block);
}

void operator delete(void* block, std::align_val_t) noexcept
{
    ::free(block);
}

void operator delete[](void* block, std::align_val_t) noexcept
{
    ::free(block);
}

void operator delete(void* block, std::size_t, std::align_val_t) noexcept
{
    ::free(block);
}

void operator delete[](void* block, std::size_t, std::align_val_t) noexcept
{
    ::free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    ::free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    ::free(block);
}

void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    ::free(block);
}

void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept
{
    ::free(block);
}
