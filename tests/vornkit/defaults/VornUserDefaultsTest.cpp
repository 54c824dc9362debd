/*
 * Checks a per-domain key-value store kept as one JSON file under the config home. Each test runs
 * in a temporary home, writes through one object or straight to the file, and reads back through
 * another, because objects of the same domain share the file and its cached copy. The cases cover
 * types, damaged or extreme content, writers in several threads and changes made by another
 * process. Caching and freshness pull against each other: repeated reads must not reopen the file,
 * yet an outside change must show on the very next read.
 */
#include "vornkit/defaults/VornUserDefaults.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

// Read system calls this process has made so far (reads of files, pipes and so on).
std::uint64_t readCallsSoFar()
{
    // The file holds lines of a name and a number, so each loop step takes one pair until the
    // wanted name comes up. Reading it makes read calls too, which adds a little to the count it
    // reports.
    std::ifstream io("/proc/self/io");
    std::string name;
    std::uint64_t value = 0;
    while (io >> name >> value) {
        if (name == "syscr:") {
            return value;
        }
    }
    ADD_FAILURE() << "no syscr in /proc/self/io";
    return 0;
}

class VornUserDefaultsTest : public VornTempHomeTest {
protected:
    // Builds the expected path independently of the store, so a change of folder or extension
    // shows up as a failure.
    std::filesystem::path fileOf(const std::string& domain) const
    {
        return configHome() / "ZarquelOn" / (domain + ".json");
    }
};

TEST_F(VornUserDefaultsTest, StoresTypedValuesInOnePrivateJsonFilePerDomain)
{
    VornUserDefaults defaults("com.example.one");
    defaults.setString("name", "Ünïcode");
    defaults.setBool("flag", true);
    defaults.setInteger("count", -42);
    defaults.setDouble("ratio", 0.25);

    EXPECT_EQ(defaults.filePath(), fileOf("com.example.one"));
    EXPECT_EQ(VornTestFiles::modeOf(fileOf("com.example.one")), 0600U);
    EXPECT_EQ(VornTestFiles::modeOf(configHome() / "ZarquelOn"), 0700U);

    // A fresh object reads what the first one wrote.
    const VornUserDefaults again("com.example.one");
    EXPECT_EQ(again.string("name"), "Ünïcode");
    EXPECT_EQ(again.boolean("flag"), true);
    EXPECT_EQ(again.integer("count"), -42);
    EXPECT_EQ(again.number("ratio"), 0.25);
    const auto onDisk = nlohmann::json::parse(VornTestFiles::readText(fileOf("com.example.one")));
    EXPECT_EQ(onDisk.at("count"), -42);

    // Another domain is another file.
    EXPECT_FALSE(VornUserDefaults("com.example.two").contains("name"));
}

TEST_F(VornUserDefaultsTest, TypedReadersRefuseOtherTypesAndRemoveDeletesTheKey)
{
    VornUserDefaults defaults("com.example.types");
    defaults.setString("text", "1");
    defaults.setDouble("fraction", 2.5);
    EXPECT_EQ(defaults.integer("text"), std::nullopt);
    EXPECT_EQ(defaults.boolean("text"), std::nullopt);
    // 2.5 is not cut down to 2: an integer read of a fraction gives nothing.
    EXPECT_EQ(defaults.integer("fraction"), std::nullopt);
    EXPECT_EQ(defaults.string("missing"), std::nullopt);

    defaults.remove("text");
    EXPECT_FALSE(defaults.contains("text"));
    EXPECT_TRUE(defaults.contains("fraction"));
}

TEST_F(VornUserDefaultsTest, DamagedFileReadsEmptyAndIsKeptAsideOnTheNextWrite)
{
    std::filesystem::create_directories(configHome() / "ZarquelOn");
    VornTestFiles::writeText(fileOf("com.example.damaged"), "{not json");
    VornUserDefaults defaults("com.example.damaged");
    EXPECT_FALSE(defaults.contains("a"));

    defaults.setString("a", "b");
    EXPECT_EQ(defaults.string("a"), "b");
    // The += appends to the file name without a separator, so the kept copy sits beside the
    // original and ends in .json.damaged.
    EXPECT_EQ(VornTestFiles::readText(std::filesystem::path(fileOf("com.example.damaged")) += ".damaged"),
              "{not json");
}

TEST_F(VornUserDefaultsTest, WriteIntoAFolderThatIsAFileThrows)
{
    VornTestFiles::writeText(configHome() / "ZarquelOn", "a file where the folder belongs");
    VornUserDefaults defaults("com.example.blocked");
    // The write fails because a plain file holds the folder's name. The key must not stay in
    // memory either, or the object would report a value that was never stored.
    EXPECT_ANY_THROW(defaults.setString("a", "b"));
    EXPECT_FALSE(defaults.contains("a"));
}

TEST_F(VornUserDefaultsTest, DomainMustBeAFileName)
{
    for (const char* bad : {"", ".", "..", "a/b", "../escape"}) {
        SCOPED_TRACE(bad);
        // Braces are needed here: with parentheses the statement would declare a variable named
        // bad instead of building an object from it.
        EXPECT_THROW(VornUserDefaults {bad}, std::invalid_argument);
        EXPECT_THROW(VornUserDefaults::setStandardDomain(bad), std::invalid_argument);
    }
}

TEST_F(VornUserDefaultsTest, StandardDomainIsTheProgramsAndCanBeChanged)
{
    EXPECT_EQ(VornUserDefaults::standard().domain(), "com.zarquelon.vornkelo");
    // The standard domain is shared by the whole process, so the old one is saved here and put
    // back below before the last check and before other tests run.
    const std::string programDomain = VornUserDefaults::standardDomain();
    VornUserDefaults::setStandardDomain("com.example.other-program");
    VornUserDefaults::standard().setString("k", "v");
    EXPECT_TRUE(std::filesystem::exists(fileOf("com.example.other-program")));
    VornUserDefaults::setStandardDomain(programDomain);
    EXPECT_FALSE(VornUserDefaults::standard().contains("k"));
}

TEST_F(VornUserDefaultsTest, ConcurrentWritersFromSeveralObjectsLoseNoKey)
{
    constexpr int threads = 8;
    constexpr int keysPerThread = 20;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            VornUserDefaults defaults("com.example.concurrent"); // one object per thread, one file
            for (int k = 0; k < keysPerThread; ++k) {
                // Key and value both come from the thread and step, so thread 7 at step 19 writes
                // t7-19 as 719. A write based on a stale copy of the file would drop other
                // threads' keys, and the total would fall below 8 times 20, or 160.
                defaults.setInteger("t" + std::to_string(t) + "-" + std::to_string(k), t * 100 + k);
                (void)defaults.dictionary();
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    const nlohmann::json all = VornUserDefaults("com.example.concurrent").dictionary();
    EXPECT_EQ(all.size(), static_cast<std::size_t>(threads * keysPerThread));
    EXPECT_EQ(all.at("t7-19"), 719);
}

TEST_F(VornUserDefaultsTest, RepeatedReadsDoNotReadTheFileAgain)
{
    VornUserDefaults defaults("com.example.cached");
    defaults.setString("language", "de");
    (void)defaults.string("language");
    // Counted after one write and one read, so the file's copy is already in memory. The 500 new
    // objects may then cost fewer than 20 read calls together, including those of the counter
    // itself.
    const std::uint64_t before = readCallsSoFar();
    for (int i = 0; i < 500; ++i) {
        const VornUserDefaults another("com.example.cached"); // shares the same file's copy
        ASSERT_EQ(another.string("language"), "de");
    }
    EXPECT_LT(readCallsSoFar() - before, 20U);
}

TEST_F(VornUserDefaultsTest, AChangeByAnotherProcessIsSeenOnTheNextRead)
{
    VornUserDefaults defaults("com.example.shared");
    defaults.setString("language", "de");
    ASSERT_EQ(defaults.string("language"), "de");

    // Both values are as long as the one they replace, so the file's size stays the same and
    // cannot be what reveals the change.
    for (const char* language : {"fr", "ja"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child leaves through _exit, so it neither runs the parent's exit handlers nor
            // goes on with the remaining tests.
            VornUserDefaults("com.example.shared").setString("language", language);
            ::_exit(0);
        }
        int status = 0;
        // Waiting for the child also guarantees that its write is finished before the parent
        // reads.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(defaults.string("language"), language);
    }

    // An edit in place, with a different size, is seen too; so is the file going away.
    VornTestFiles::writeText(fileOf("com.example.shared"), R"({"language": "pt-BR"})");
    EXPECT_EQ(defaults.string("language"), "pt-BR");
    std::filesystem::remove(fileOf("com.example.shared"));
    EXPECT_FALSE(defaults.contains("language"));
}

TEST_F(VornUserDefaultsTest, UnreadableContentReadsAsEmptyWithoutThrowing)
{
    std::filesystem::create_directories(configHome() / "ZarquelOn");
    // The first two hold a readable language beside a number too large for a double, and the whole
    // file still counts as empty. The other two nest brackets very deeply, 8,388,592 and 100,000
    // of them; a parser that recursed once per bracket could exhaust the stack, which
    // EXPECT_NO_THROW could not catch.
    const std::string contents[] = {
        R"({"language": "de", "big": 1e999})",
        R"({"language": "de", "small": -1e770})",
        std::string(8U * 1024U * 1024U - 16U, '['),
        std::string("{\"language\": ") + std::string(100000, '[') + "\"de\"",
    };
    for (const std::string& content : contents) {
        // Only the first 40 characters go into the trace, as one of the contents is almost 8 MiB
        // long.
        SCOPED_TRACE(content.substr(0, 40));
        VornTestFiles::writeText(fileOf("com.example.odd"), content);
        const VornUserDefaults defaults("com.example.odd");
        EXPECT_NO_THROW(EXPECT_EQ(defaults.string("language"), std::nullopt));
        EXPECT_NO_THROW(EXPECT_TRUE(defaults.dictionary().empty()));
        EXPECT_NO_THROW(EXPECT_EQ(defaults.number("big"), std::nullopt));
    }
}

} // namespace
