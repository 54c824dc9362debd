#include "vornkit/security/VornProcessHardening.h"

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// What a child that hardened itself, the way the programs do at start, reports about itself before it crashes.
struct ChildReport {
    int hardened = 0;
    int dumpable = -1;
    rlim_t coreSoftLimit = RLIM_INFINITY;
    rlim_t coreHardLimit = RLIM_INFINITY;
};

TEST(VornProcessHardeningTest, ACrashAfterHardeningIsNeitherDumpableNorAllowedACoreFile)
{
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::close(channel[0]);
        // Even where the shell allowed core files, the helper has to take that back.
        const rlimit generous {RLIM_INFINITY, RLIM_INFINITY};
        (void)::setrlimit(RLIMIT_CORE, &generous);
        ChildReport report;
        report.hardened = VornProcessHardening::forbidCoreDumpsAndTracing() ? 1 : 0;
        const VornProcessHardening::State state = VornProcessHardening::current();
        report.dumpable = state.dumpable ? 1 : 0;
        report.coreSoftLimit = state.coreSoftLimit;
        report.coreHardLimit = state.coreHardLimit;
        if (::write(channel[1], &report, sizeof report) != static_cast<ssize_t>(sizeof report)) {
            std::_Exit(3);
        }
        ::close(channel[1]);
        std::signal(SIGABRT, SIG_DFL);
        ::raise(SIGABRT);
        std::_Exit(4);
    }
    ::close(channel[1]);
    ChildReport report;
    const ssize_t got = ::read(channel[0], &report, sizeof report);
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    ASSERT_EQ(got, static_cast<ssize_t>(sizeof report));
    EXPECT_EQ(report.hardened, 1);
    EXPECT_EQ(report.dumpable, 0);
    EXPECT_EQ(report.coreSoftLimit, rlim_t {0});
    EXPECT_EQ(report.coreHardLimit, rlim_t {0});
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    EXPECT_FALSE(WCOREDUMP(status)) << "the kernel wrote a core file";
}

TEST(VornProcessHardeningTest, ThisTestProgramItselfIsStillDumpable)
{
    // The helper changed only the child above; the report of an untouched process says so.
    EXPECT_TRUE(VornProcessHardening::current().dumpable);
}

} // namespace
