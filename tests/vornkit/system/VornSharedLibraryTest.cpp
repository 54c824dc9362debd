/*
 * Exercises run-time loading of shared libraries, using libc as one that is present and an
 * invented name as one that is absent. VornSharedLibrary opens a library and looks up functions,
 * reporting failure as VornSharedLibraryError. VornLazyLibrary puts off both until the first
 * get(), which builds a table of functions, here CountedLibcFunctions, and then hands out that
 * same table or repeats that same error. The table's static counter and switch let the tests see
 * how often building succeeded and make it fail on demand.
 */
#include "vornkit/system/VornSharedLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* absentSoname = "libvornkelo-absent.so.0";
constexpr const char* libcSoname = "libc.so.6";

// Returns the error's text, or an empty string if nothing was thrown, so a call that wrongly
// succeeds fails the searches for a name in the text. Exceptions of other types pass through to
// the test.
std::string errorOf(const auto& call)
{
    try {
        call();
    } catch (const VornSharedLibraryError& error) {
        return error.what();
    }
    return {};
}

TEST(VornSharedLibraryTest, MissingLibraryIsAnErrorNamingIt)
{
    const std::string error = errorOf([] { (void)VornSharedLibrary::open(absentSoname); });
    EXPECT_NE(error.find(absentSoname), std::string::npos) << error;
    EXPECT_NE(error.find("could not be loaded"), std::string::npos) << error;
}

TEST(VornSharedLibraryTest, ResolvesAFunctionTheLibraryHas)
{
    const VornSharedLibrary libc = VornSharedLibrary::open(libcSoname);
    const auto absolute = VORN_LIBRARY_FUNCTION(libc, labs);
    EXPECT_EQ(absolute(-42L), 42L);
}

TEST(VornSharedLibraryTest, MissingFunctionIsAnErrorNamingLibraryAndFunction)
{
    const VornSharedLibrary libc = VornSharedLibrary::open(libcSoname);
    const std::string error = errorOf([&] { (void)libc.function<void (*)()>("vornkelo_no_such_function"); });
    EXPECT_NE(error.find(libcSoname), std::string::npos) << error;
    EXPECT_NE(error.find("vornkelo_no_such_function"), std::string::npos) << error;
}

// Counts how often it was built; `missing` names a function libc lacks, or nothing.
struct CountedLibcFunctions {
    // Atomic because the constructor may run on whichever thread calls get() first.
    static inline std::atomic<int> built {0};
    static inline const char* missing = nullptr;

    decltype(&labs) absolute;

    explicit CountedLibcFunctions(const VornSharedLibrary& library) : absolute(VORN_LIBRARY_FUNCTION(library, labs))
    {
        // The lookup throws before the counter is raised, so built counts completed tables and
        // stays 0 after a failed one.
        if (missing != nullptr) {
            (void)library.function<void (*)()>(missing);
        }
        ++built;
    }
};

class VornLazyLibraryTest : public ::testing::Test {
protected:
    // The counters are static and outlive each test, so they are reset here to keep the tests
    // independent of their order.
    void SetUp() override
    {
        CountedLibcFunctions::built = 0;
        CountedLibcFunctions::missing = nullptr;
    }
};

TEST_F(VornLazyLibraryTest, LoadsOnceForAllThreads)
{
    VornLazyLibrary<CountedLibcFunctions> library(libcSoname);
    EXPECT_EQ(CountedLibcFunctions::built, 0) << "nothing loads before the first use";

    constexpr int threadCount = 8;
    // Sized before the threads start, so each one writes its own slot without a lock and the
    // vector never reallocates under them. The slots are read after the joins.
    std::vector<const CountedLibcFunctions*> seen(threadCount);
    std::vector<std::thread> threads;
    for (int i = 0; i < threadCount; ++i) {
        threads.emplace_back([&library, &seen, i] { seen[i] = &library.get(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(CountedLibcFunctions::built, 1);
    for (const CountedLibcFunctions* functions : seen) {
        EXPECT_EQ(functions, seen.front());
    }
    EXPECT_EQ(library.get().absolute(-7L), 7L);
}

TEST_F(VornLazyLibraryTest, FailureIsRememberedAndRepeated)
{
    struct Case {
        const char* soname;
        const char* missingFunction;
        const char* named;
    };
    const Case cases[] = {
        {absentSoname, nullptr, absentSoname},
        {libcSoname, "vornkelo_no_such_function", "vornkelo_no_such_function"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        CountedLibcFunctions::built = 0;
        CountedLibcFunctions::missing = c.missingFunction;
        // A new object for each case, since the outcome of the first get() sticks to the object.
        VornLazyLibrary<CountedLibcFunctions> library(c.soname);
        const std::string first = errorOf([&] { (void)library.get(); });
        EXPECT_NE(first.find(c.named), std::string::npos) << first;

        // Even once the cause is gone, the outcome of the one attempt stands.
        CountedLibcFunctions::missing = nullptr;
        // The missing function is no longer asked for, so a second attempt in the libc case would
        // succeed and raise the counter. The same text and a count of 0 show that none was made.
        EXPECT_EQ(errorOf([&] { (void)library.get(); }), first);
        EXPECT_EQ(CountedLibcFunctions::built, 0);
    }
}

} // namespace
