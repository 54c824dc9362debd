/*
 * These tests pin how bookmarks are kept as one JSON object, keyed by path, under a single
 * user-defaults key. Each test gets its own folder for files and builds store and defaults objects
 * on demand, so a save made through one object is checked by reading the JSON back through
 * another. Saving tidies the path and needs an existing file, while removing takes the key exactly
 * as given. Resolving returns the paths in byte order and skips files that are gone without
 * deleting their entries.
 */
#include "vornkit/bookmarks/VornSecurityBookmarkStore.h"

#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VornTestEnvironment.h"
#include "vornkit/bookmarks/VornSecurityBookmark.h"

namespace {

constexpr const char* storageKey = "com.zarquelon.test.bookmarks";

class VornSecurityBookmarkStoreTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        files = makeFolder("files");
    }

    [[nodiscard]] VornUserDefaults defaults() const { return VornUserDefaults("com.zarquelon.test"); }
    [[nodiscard]] VornSecurityBookmarkStore store() const { return VornSecurityBookmarkStore(storageKey, defaults()); }
    // Reads through a newly built defaults object, so a test sees what was really written and not
    // what a store might hold in memory. A missing key gives JSON null, which differs from the
    // empty object left by a removal.
    [[nodiscard]] nlohmann::json stored() const { return defaults().value(storageKey).value_or(nullptr); }

    // Creates parent folders too, so file("a/y") also makes the folder "a". The text written is
    // the name itself.
    std::filesystem::path file(const std::string& name) const
    {
        const auto path = files / name;
        std::filesystem::create_directories(path.parent_path());
        VornTestFiles::writeText(path, name);
        return path;
    }

    std::filesystem::path files;
};

TEST_F(VornSecurityBookmarkStoreTest, DotSegmentsAndTrailingSeparatorsGiveOneEntryUnderTheStandardisedPath)
{
    const auto y = file("a/y");
    // The folder "a/x" has to exist, because the file system can only walk "a/x/../y" through a
    // real "a/x".
    std::filesystem::create_directories(files / "a/x");
    auto bookmarks = store();
    bookmarks.saveBookmark(files / "a/x/../y");
    bookmarks.saveBookmark(y);
    bookmarks.saveBookmark(files / "a/./");

    const auto map = stored();
    ASSERT_TRUE(map.is_object());
    // Three saves give two entries: "a/x/../y" and y both end up under files/a/y, and "a/./" is
    // stored as files/a without its trailing separator.
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(map.contains(y.string()));
    EXPECT_TRUE(map.contains((files / "a").string()));
}

TEST_F(VornSecurityBookmarkStoreTest, SavingAPathAgainKeepsOnlyTheNewerBookmark)
{
    const auto path = file("report.txt");
    auto bookmarks = store();
    bookmarks.saveBookmark(path);
    const auto first = stored()[path.string()].get<VornSecurityBookmark>();

    // A file saved anew by renaming over the old one is another file at the same path.
    const auto replacement = file("report.txt.new");
    // The replacement was created while the old file still existed, so the two cannot share an
    // inode number. Deleting and recreating the file could have reused the number and made the
    // check below unreliable.
    std::filesystem::rename(replacement, path);
    // The old bookmark still resolves after the swap, and only its isStale flag tells that another
    // file now sits at the path.
    EXPECT_TRUE(first.resolve()->isStale);
    bookmarks.saveBookmark(path);

    const auto map = stored();
    EXPECT_EQ(map.size(), 1u);
    const auto second = map[path.string()].get<VornSecurityBookmark>();
    EXPECT_NE(second.inode, first.inode);
    EXPECT_FALSE(second.resolve()->isStale);
}

TEST_F(VornSecurityBookmarkStoreTest, AStoredValueOfAnotherShapeCountsAsEmptyAndIsReplaced)
{
    const auto kept = file("kept");
    const auto added = file("added");
    const nlohmann::json valid = VornSecurityBookmark::create(kept);
    // The first two shapes put a valid bookmark beside a broken one, the second broken by a
    // negative device number. One bad entry discounts the whole map, so "kept" is expected to
    // vanish as well. The array is built explicitly because nested braces could otherwise be read
    // as an object.
    const nlohmann::json shapes[] = {
        {{kept.string(), valid}, {"/elsewhere", "text instead of a bookmark"}},
        {{kept.string(), valid}, {"/elsewhere", {{"path", "/elsewhere"}, {"device", -1}, {"inode", 2}}}},
        nlohmann::json::array({valid}),
        "text",
    };
    for (const auto& shape : shapes) {
        SCOPED_TRACE(shape.dump());
        auto d = defaults();
        d.setValue(storageKey, shape);
        auto bookmarks = store();
        EXPECT_TRUE(bookmarks.resolveAllBookmarks().empty());

        bookmarks.saveBookmark(added);
        const auto map = stored();
        // A size of 1 shows that the save started from an empty map: the valid "kept" entry of the
        // first two shapes was not carried over.
        EXPECT_EQ(map.size(), 1u);
        EXPECT_TRUE(map.contains(added.string()));
    }
}

TEST_F(VornSecurityBookmarkStoreTest, ResolvesInPathOrderAndLeavesGoneFilesStored)
{
    const auto c = file("c");
    const auto a = file("a");
    const auto b = file("B");
    const auto gone = file("gone");
    auto bookmarks = store();
    // Saved in an order that is neither sorted nor reversed, so the sorted result below cannot
    // come from insertion order.
    for (const auto& path : {c, gone, a, b}) {
        bookmarks.saveBookmark(path);
    }
    std::filesystem::remove(gone);

    // Byte order: upper-case "B" sorts before "a".
    EXPECT_EQ(bookmarks.resolveAllBookmarks(), (std::vector<std::filesystem::path>{b, a, c}));
    // All four entries remain, the one for the deleted file included: resolving leaves it out of
    // the result but does not prune the map.
    EXPECT_EQ(stored().size(), 4u);
}

TEST_F(VornSecurityBookmarkStoreTest, BookmarksOutliveTheStoreThatSavedThem)
{
    const auto path = file("vault.vornvault");
    // Each call to store() makes a separate object, so the second one can know the path only from
    // the defaults.
    store().saveBookmark(path);
    EXPECT_EQ(store().resolveAllBookmarks(), std::vector<std::filesystem::path>{path});
}

TEST_F(VornSecurityBookmarkStoreTest, AReplacedFileStillResolves)
{
    const auto path = file("notes");
    auto bookmarks = store();
    bookmarks.saveBookmark(path);
    std::filesystem::rename(file("notes.tmp"), path);
    // A stale bookmark still counts as resolvable here, unlike one whose path has no file at all.
    EXPECT_EQ(bookmarks.resolveAllBookmarks(), std::vector<std::filesystem::path>{path});
}

TEST_F(VornSecurityBookmarkStoreTest, AMissingFileCannotBeBookmarkedAndNothingIsStored)
{
    auto bookmarks = store();
    EXPECT_THROW(bookmarks.saveBookmark(files / "missing"), std::filesystem::filesystem_error);
    // The key itself must be absent, not just empty, so the failure has to come before any write.
    EXPECT_FALSE(defaults().contains(storageKey));
}

TEST_F(VornSecurityBookmarkStoreTest, RemovingTakesTheExactKeyAndRewritesTheMapEvenWhenNothingWasStored)
{
    auto bookmarks = store();
    bookmarks.removeBookmark("/not/stored");
    // Before this removal stored() would have given null. Removing an unknown key still writes the
    // map back, which leaves an empty object.
    EXPECT_EQ(stored(), nlohmann::json::object());

    const auto path = file("x");
    bookmarks.saveBookmark(path);
    // The added slash makes this a different key. Saving would have dropped it, but removal
    // compares the text as given, so the entry stays.
    bookmarks.removeBookmark(path.string() + "/");
    EXPECT_EQ(stored().size(), 1u);
    bookmarks.removeBookmark(path.string());
    EXPECT_EQ(stored(), nlohmann::json::object());
}

TEST_F(VornSecurityBookmarkStoreTest, ConcurrentSavesKeepEveryEntry)
{
    constexpr int threads = 6;
    constexpr int perThread = 5;
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < threads * perThread; ++i) {
        paths.push_back(file("f" + std::to_string(i)));
    }
    // One store is shared by all the workers. Their entries live in the same stored map, so two
    // overlapping updates could lose one, and the final count would then fall below 30.
    auto bookmarks = store();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // Gives each thread its own run of five paths: thread 2 at i = 3 saves index 13.
                // No path is saved twice, so the expected count is exactly the number of paths.
                bookmarks.saveBookmark(paths[static_cast<std::size_t>(t * perThread + i)]);
            }
        });
    }
    for (auto& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(stored().size(), paths.size());
}

TEST_F(VornSecurityBookmarkStoreTest, ScopedAccessRunsTheWorkAndPassesOnItsResultOrError)
{
    const auto bookmarks = store();
    EXPECT_EQ(bookmarks.withScopedAccess(files, [] { return 42; }), 42);
    // The lambda needs its stated int return type, since a body that only throws would be deduced
    // as void.
    EXPECT_THROW(bookmarks.withScopedAccess(files, []() -> int { throw std::runtime_error("work failed"); }),
                 std::runtime_error);
}

} // namespace
