// The freed-block wipe on the allocator in use: this program is built without the sanitizers and links the same
// object the application does. A block freed, moved or shrunk keeps no copy of what it held anywhere in the
// process's writable memory, whatever its size and whichever thread frees it, and the wipe never writes outside it.
// These cases run on glibc's allocator here and again under each packaged allocator preloaded
// (VornFreedBlockWipeAllocatorTest.cpp).
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <stdexcept>
#include <string_view>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A secret the test plants as two halves, so the test never holds it whole.
struct Canary {
    const char* field;
    const char* first;
    const char* second;
};

// Writes the canary's halves at the end of the block, past the words glibc reuses for its lists when it takes a
// block back.
void plantAtEnd(void* block, std::size_t size, const Canary& canary)
{
    const std::size_t first = std::strlen(canary.first);
    const std::size_t second = std::strlen(canary.second);
    auto* end = static_cast<char*>(block) + size;
    std::memcpy(end - first - second, canary.first, first);
    std::memcpy(end - second, canary.second, second);
}

// Keeps the optimiser from dropping a block it sees only written and freed (malloc and free are built in).
void escape(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
}

// Copies of first+second in this process's writable private memory. The scan takes nothing from the heap (a mapping
// of its own holds the memory map it reads), so it can neither reuse nor overwrite a block under test.
std::size_t hits(const Canary& canary)
{
    constexpr std::size_t mapBytes = std::size_t {4} << 20;
    void* mapped = ::mmap(nullptr, mapBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::runtime_error("cannot map the scan's buffer");
    char* const maps = static_cast<char*>(mapped);
    std::size_t length = 0;
    const int file = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    for (ssize_t got = 1; file >= 0 && got > 0 && length < mapBytes - 1; length += static_cast<std::size_t>(got))
        got = std::max<ssize_t>(::read(file, maps + length, mapBytes - 1 - length), 0);
    if (file >= 0)
        ::close(file);
    maps[length] = '\0';

    const std::size_t first = std::strlen(canary.first);
    const std::size_t second = std::strlen(canary.second);
    std::size_t found = 0;
    for (char* line = maps; *line != '\0';) {
        char* next = std::strchr(line, '\n');
        next = next == nullptr ? line + std::strlen(line) : next + 1;
        char* rest = nullptr;
        const auto begin = std::strtoull(line, &rest, 16);
        const auto end = std::strtoull(rest + 1, &rest, 16);
        const std::string_view permissions(rest + 1, 4);
        const std::string_view whole(line, static_cast<std::size_t>(next - line));
        const bool skipped = whole.find("[vvar]") != std::string_view::npos ||
                             whole.find("[vsyscall]") != std::string_view::npos ||
                             (begin <= reinterpret_cast<std::uintptr_t>(maps) &&
                              reinterpret_cast<std::uintptr_t>(maps) < end);
        if (permissions.starts_with("rw") && permissions[3] == 'p' && !skipped) {
            const auto* data = reinterpret_cast<const unsigned char*>(begin);
            const std::size_t size = end - begin;
            for (std::size_t at = 0; at + first + second <= size;) {
                const void* hit = ::memmem(data + at, size - at, canary.first, first);
                if (hit == nullptr)
                    break;
                at = static_cast<std::size_t>(static_cast<const unsigned char*>(hit) - data);
                if (at + first + second <= size && std::memcmp(data + at + first, canary.second, second) == 0)
                    ++found;
                ++at;
            }
        }
        line = next;
    }
    ::munmap(mapped, mapBytes);
    return found;
}

TEST(VornFreedBlockWipeTest, AFreedBlockKeepsNothingOfWhatItHeld)
{
    // The per-thread cache keeps blocks of up to 1 KiB, where glibc's own fill never reaches; the larger ones go to
    // its bins.
    const struct {
        Canary canary;
        std::size_t size;
    } cases[] = {
        {{"cached, small", "wipe-small-", "q7m2xv9kd"}, 40},
        {{"cached, middle", "wipe-middle-", "h4n8cz1pw"}, 200},
        {{"cached, largest", "wipe-kib-", "t6b3rj5yl"}, 1000},
        {{"heap bin", "wipe-bin-", "f2s9ga7uo"}, 1500},
        {{"heap, large", "wipe-large-", "n5e1wk8vi"}, 60000},
    };
    void* blocks[std::size(cases)] = {};
    // Kept between the blocks, so that none merges with another or with the heap's top, which glibc may give back.
    void* spacers[std::size(cases)] = {};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        blocks[i] = std::malloc(cases[i].size);
        spacers[i] = std::malloc(24);
        ASSERT_NE(blocks[i], nullptr);
        plantAtEnd(blocks[i], cases[i].size, cases[i].canary);
    }
    for (const auto& c : cases)
        ASSERT_EQ(hits(c.canary), 1U) << c.canary.field << ": the scan does not see the planted text";
    for (void* block : blocks)
        std::free(block);
    for (const auto& c : cases)
        EXPECT_EQ(hits(c.canary), 0U) << c.canary.field;
    for (void* spacer : spacers)
        std::free(spacer);
}

TEST(VornFreedBlockWipeTest, AStringFreedInsideTheCPlusPlusLibraryKeepsNothing)
{
    // The string's storage goes back through libstdc++'s operator delete, a library calling free.
    const Canary canary {"string", "wipe-string-", "c8p4dl2zr"};
    {
        std::string text;
        text.assign(64, '.');
        text.reserve(300);
        text.append(canary.first).append(canary.second);
        ASSERT_EQ(hits(canary), 1U);
    }
    EXPECT_EQ(hits(canary), 0U);
}

TEST(VornFreedBlockWipeTest, ABlockFreedOnAnotherThreadKeepsNothing)
{
    const Canary canary {"other thread", "wipe-thread-", "y3v6ob9ke"};
    std::size_t before = 0;
    std::thread([&] {
        void* block = std::malloc(300);
        plantAtEnd(block, 300, canary);
        escape(block);
        before = hits(canary);
        std::free(block);
    }).join();
    ASSERT_EQ(before, 1U);
    EXPECT_EQ(hits(canary), 0U);
}

TEST(VornFreedBlockWipeTest, ReallocLeavesNoCopyBehindWhenItMovesOrShrinks)
{
    {
        const Canary canary {"moved", "wipe-moved-", "j1x5ut7mq"};
        void* block = std::malloc(64);
        plantAtEnd(block, 64, canary);
        // A neighbour keeps the block from growing where it is.
        void* neighbour = std::malloc(64);
        void* moved = std::realloc(block, 4096);
        ASSERT_NE(moved, nullptr);
        ASSERT_NE(moved, block);
        EXPECT_EQ(hits(canary), 1U) << "the moved copy";
        ::explicit_bzero(moved, 64);
        EXPECT_EQ(hits(canary), 0U) << "the block it moved from";
        std::free(moved);
        std::free(neighbour);
    }
    {
        const Canary canary {"shrunk", "wipe-shrunk-", "b9r2ne4sa"};
        void* block = std::malloc(2000);
        plantAtEnd(block, 2000, canary);
        void* shrunk = std::realloc(block, 100);
        ASSERT_NE(shrunk, nullptr);
        EXPECT_EQ(hits(canary), 0U) << "the tail the shrink gave back";
        std::free(shrunk);
    }
    {
        const Canary canary {"reallocarray", "wipe-array-", "k0g7ph3wd"};
        void* block = std::malloc(48);
        plantAtEnd(block, 48, canary);
        void* neighbour = std::malloc(48);
        void* moved = ::reallocarray(block, 64, 64);
        ASSERT_NE(moved, nullptr);
        ::explicit_bzero(moved, 48);
        EXPECT_EQ(hits(canary), 0U);
        std::free(moved);
        std::free(neighbour);
        volatile std::size_t overflowing = SIZE_MAX / 2;
        EXPECT_EQ(::reallocarray(nullptr, overflowing, 3), nullptr) << "an overflowing size";
    }
}

TEST(VornFreedBlockWipeTest, AlignedBlocksAreWipedToo)
{
    const Canary canary {"aligned", "wipe-aligned-", "e6w1fy8hc"};
    void* blocks[3] = {::memalign(64, 500), std::aligned_alloc(256, 768), nullptr};
    ASSERT_EQ(::posix_memalign(&blocks[2], 128, 900), 0);
    EXPECT_EQ(::posix_memalign(&blocks[2], 24, 900), EINVAL) << "not a power of two";
    for (void* block : blocks) {
        ASSERT_NE(block, nullptr);
        plantAtEnd(block, 500, canary);
    }
    ASSERT_EQ(hits(canary), 3U);
    for (void* block : blocks)
        std::free(block);
    EXPECT_EQ(hits(canary), 0U);
}

// The size the wipe goes by is the answer of the allocator that frees the block (on glibc's, read from its header),
// for every kind of block.
TEST(VornFreedBlockWipeTest, UsableSizeIsTheAnswerOfTheAllocatorInUse)
{
    using UsableSize = std::size_t (*)(void*);
    const auto owners = reinterpret_cast<UsableSize>(::dlsym(RTLD_NEXT, "malloc_usable_size"));
    ASSERT_NE(owners, nullptr);
    ASSERT_NE(owners, &::malloc_usable_size) << "the program's own answer, not the allocator's";
    for (const std::size_t size : {std::size_t {1}, std::size_t {24}, std::size_t {25}, std::size_t {1000},
                                   std::size_t {1032}, std::size_t {5000}, std::size_t {200000}, std::size_t {1} << 22}) {
        for (void* block : {std::malloc(size), std::calloc(1, size), ::memalign(4096, size), ::valloc(size), ::pvalloc(size)}) {
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(::malloc_usable_size(block), owners(block)) << size;
            EXPECT_GE(::malloc_usable_size(block), size);
            std::free(block);
        }
    }
}

// Libraries find the program's own entry points, also a library opened later: none of them reaches an allocator's
// free past the wipe, glibc's or a preloaded one's, nor C++'s operator delete.
TEST(VornFreedBlockWipeTest, TheDynamicLinkerFindsTheProgramsOwnEntryPoints)
{
    using New = void* (*)(std::size_t);
    using AlignedNew = void* (*)(std::size_t, std::align_val_t);
    using NothrowNew = void* (*)(std::size_t, const std::nothrow_t&);
    using Delete = void (*)(void*) noexcept;
    using SizedDelete = void (*)(void*, std::size_t) noexcept;
    using AlignedDelete = void (*)(void*, std::align_val_t) noexcept;
    const struct {
        const char* name;
        void* own;
    } names[] = {
        {"free", reinterpret_cast<void*>(&::free)},
        {"realloc", reinterpret_cast<void*>(&::realloc)},
        {"reallocarray", reinterpret_cast<void*>(&::reallocarray)},
        {"malloc", reinterpret_cast<void*>(&::malloc)},
        {"calloc", reinterpret_cast<void*>(&::calloc)},
        {"posix_memalign", reinterpret_cast<void*>(&::posix_memalign)},
        {"aligned_alloc", reinterpret_cast<void*>(&::aligned_alloc)},
        {"memalign", reinterpret_cast<void*>(&::memalign)},
        {"valloc", reinterpret_cast<void*>(&::valloc)},
        {"pvalloc", reinterpret_cast<void*>(&::pvalloc)},
        {"malloc_usable_size", reinterpret_cast<void*>(&::malloc_usable_size)},
        {"_Znwm", reinterpret_cast<void*>(static_cast<New>(&::operator new))},
        {"_Znam", reinterpret_cast<void*>(static_cast<New>(&::operator new[]))},
        {"_ZnwmSt11align_val_t", reinterpret_cast<void*>(static_cast<AlignedNew>(&::operator new))},
        {"_ZnwmRKSt9nothrow_t", reinterpret_cast<void*>(static_cast<NothrowNew>(&::operator new))},
        {"_ZdlPv", reinterpret_cast<void*>(static_cast<Delete>(&::operator delete))},
        {"_ZdaPv", reinterpret_cast<void*>(static_cast<Delete>(&::operator delete[]))},
        {"_ZdlPvm", reinterpret_cast<void*>(static_cast<SizedDelete>(&::operator delete))},
        {"_ZdlPvSt11align_val_t", reinterpret_cast<void*>(static_cast<AlignedDelete>(&::operator delete))},
    };
    const void* ownNew = reinterpret_cast<void*>(static_cast<New>(&::operator new));
    void* cPlusPlus = ::dlopen("libstdc++.so.6", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(cPlusPlus, nullptr);
    for (const auto& n : names) {
        ASSERT_NE(n.own, nullptr) << n.name;
        EXPECT_EQ(::dlsym(RTLD_DEFAULT, n.name), n.own) << n.name;
        // The definition the process would use without the wipe: glibc's, the C++ library's or a preloaded one's.
        EXPECT_NE(::dlsym(RTLD_NEXT, n.name), n.own) << n.name;
    }
    EXPECT_NE(::dlsym(cPlusPlus, "_Znwm"), ownNew) << "the C++ library's own operator new";
    ::dlclose(cPlusPlus);
}

// What the wipe writes stays inside the block it frees: blocks of one size lie side by side in every allocator's
// heap, and those kept keep every byte when their neighbours are freed, moved, shrunk or grown.
TEST(VornFreedBlockWipeTest, BlocksBesideOneFreedKeepEveryByte)
{
    constexpr std::size_t perSize = 64;
    constexpr unsigned char kept = 0xA5;
    for (const std::size_t size : {std::size_t {8}, std::size_t {16}, std::size_t {24}, std::size_t {40},
                                   std::size_t {100}, std::size_t {200}, std::size_t {1000}, std::size_t {1500},
                                   std::size_t {5000}, std::size_t {60000}, std::size_t {300000}}) {
        for (const char* change : {"free", "shrink", "grow", "delete[]"}) {
            SCOPED_TRACE(testing::Message() << size << " bytes, " << change);
            const std::string_view how(change);
            unsigned char* blocks[perSize] = {};
            for (auto*& block : blocks) {
                block = how == "delete[]" ? new unsigned char[size] : static_cast<unsigned char*>(std::malloc(size));
                ASSERT_NE(block, nullptr);
                std::memset(block, kept, size);
            }
            for (std::size_t i = 0; i < perSize; i += 2) {
                if (how == "free") {
                    std::free(blocks[i]);
                } else if (how == "delete[]") {
                    delete[] blocks[i];
                } else {
                    void* moved = std::realloc(blocks[i], how == "shrink" ? size / 2 : size * 3);
                    ASSERT_NE(moved, nullptr);
                    std::free(moved);
                }
                blocks[i] = nullptr;
            }
            std::size_t changed = 0;
            for (std::size_t i = 1; i < perSize; i += 2)
                changed += static_cast<std::size_t>(
                    std::count_if(blocks[i], blocks[i] + size, [](unsigned char byte) { return byte != kept; }));
            EXPECT_EQ(changed, 0U) << "bytes of kept blocks changed";
            for (unsigned char* block : blocks) {
                if (how == "delete[]")
                    delete[] block;
                else
                    std::free(block);
            }
        }
    }
}

// C++'s operators new and delete in every form go through the wipe, also where a preloaded allocator defines its own.
TEST(VornFreedBlockWipeTest, EveryFormOfOperatorDeleteWipes)
{
    struct alignas(256) Aligned {
        char bytes[768];
    };
    const Canary canary {"operator new", "wipe-new-", "u4z8ma1tq"};
    char* plain = new char[600];
    auto* aligned = new Aligned;
    auto* nothrow = new (std::nothrow) char[900];
    auto* single = static_cast<char*>(::operator new(700));
    ASSERT_NE(nothrow, nullptr);
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(aligned) % alignof(Aligned), 0U);
    plantAtEnd(plain, 600, canary);
    plantAtEnd(aligned->bytes, sizeof aligned->bytes, canary);
    plantAtEnd(nothrow, 900, canary);
    plantAtEnd(single, 700, canary);
    ASSERT_EQ(hits(canary), 4U);
    delete[] plain;
    delete aligned;
    delete[] nothrow;
    ::operator delete(single, 700);
    EXPECT_EQ(hits(canary), 0U);
}

} // namespace
