/*
 * Exercises the lookup of interface text: small packs are written to temporary folders, a store is
 * built over them, and it is asked to resolve an English text for a language. An override is tried
 * first, then the language's packs and those of its parent, then templates, and at last the text
 * the caller passed in. Catalogs are cached per language on first use, so a pack written after
 * that shows only once the cache is emptied. Overrides are held apart from catalogs and apply to
 * every language.
 */
#include "vornkit/localization/VornLocalizationStore.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "VornTestEnvironment.h"
#include "vornkit/compression/VornLZFSEError.h"
#include "vornkit/json/VornJson.h"
#include "vornkit/language/VornText.h"
#include "vornkit/logging/VornAppLogger.h"

namespace {

using L = VornLanguage;

class VornLocalizationStoreTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        first = makeFolder("packs-first");
        second = makeFolder("packs-second");
    }

    // Creates the folder when needed, so the store's own default locations can be passed here as
    // well as the two fixture folders.
    static void pack(const std::filesystem::path& folder, const std::string& name, const std::string& json)
    {
        std::filesystem::create_directories(folder);
        VornTestFiles::writeText(folder / name, json);
    }

    // The target may have another name than the sample, which lets one damaged sample be placed as
    // the German pack. copy_file throws if the target already exists.
    static void copySample(const std::string& sample, const std::filesystem::path& target)
    {
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(VornTestFiles::dataPath("lzfse/" + sample), target);
    }

    // Neither folder is searched until a test hands it to a store or registers it.
    std::filesystem::path first;
    std::filesystem::path second;
};

TEST_F(VornLocalizationStoreTest, ResolutionOrderOverridePackTemplateTurkishEnglish)
{
    // This pack holds all the kinds of entry at once: a text keyed by its English wording, one
    // keyed by an identifier, an empty translation and a template with a placeholder.
    pack(first, "de.json",
         R"({"strings": {"Lock Vault Now": "Tresor jetzt sperren", "key.title": "Titel", "Empty": ""},
             "templates": {"Deleted {0} items": "{0} Einträge gelöscht"}})");
    VornLocalizationStore store({first});

    // Pack string, by key first; template; empty pack value and unknown text fall back to English.
    EXPECT_EQ(store.resolve(std::nullopt, "Lock Vault Now", "Kasayı kilitle", L::de), "Tresor jetzt sperren");
    EXPECT_EQ(store.string("key.title", "Title", "Başlık", L::de), "Titel");
    // No entry equals "Deleted 3 items", so the template "Deleted {0} items" matches it, captures
    // "3" and puts that into "{0} Einträge gelöscht".
    EXPECT_EQ(store.resolve(std::nullopt, "Deleted 3 items", "3 öğe silindi", L::de), "3 Einträge gelöscht");
    EXPECT_EQ(store.resolve(std::nullopt, "Empty", "Boş", L::de), "Empty");
    EXPECT_EQ(store.resolve(std::nullopt, "Not translated", "Çevrilmedi", L::fr), "Not translated");
    // Built-in languages never consult packs.
    EXPECT_EQ(store.resolve(std::nullopt, "Lock Vault Now", "Kasayı kilitle", L::tr), "Kasayı kilitle");
    // With an empty Turkish text the English one is returned, so a caller without a translation
    // still gets something to show.
    EXPECT_EQ(store.resolve(std::nullopt, "Lock Vault Now", "", L::tr), "Lock Vault Now");
    EXPECT_EQ(store.resolve(std::nullopt, "Lock Vault Now", "Kasayı kilitle", L::en), "Lock Vault Now");

    // An override changes the text in every language; the key's override wins over the English text's.
    const auto overrides = makeFolder("overrides") / "custom.json";
    VornTestFiles::writeText(overrides,
                             R"({"Lock Vault Now": "LOCK!", "key.title": "KEYED", "Title": "BY TEXT", "Empty": ""})");
    store.loadJSONPack(overrides);
    for (L language : {L::en, L::tr, L::de}) {
        SCOPED_TRACE(std::string(rawValue(language)));
        EXPECT_EQ(store.resolve(std::nullopt, "Lock Vault Now", "Kasayı kilitle", language), "LOCK!");
        EXPECT_EQ(store.string("key.title", "Title", "Başlık", language), "KEYED");
    }
    // Called without a key, the same English text now reaches the override that "KEYED" hid above.
    EXPECT_EQ(store.resolve(std::nullopt, "Title", "Başlık", L::tr), "BY TEXT");
    EXPECT_EQ(store.resolve(std::nullopt, "Empty", "Boş", L::tr), "Boş"); // an empty override changes nothing
    // Dropping the overrides is enough to bring back the caller's text; no catalog reload is
    // needed.
    store.clearCustomPack();
    EXPECT_EQ(store.resolve(std::nullopt, "Lock Vault Now", "Kasayı kilitle", L::tr), "Kasayı kilitle");
}

TEST_F(VornLocalizationStoreTest, RegionalVariantsFallBackToTheirParentOnly)
{
    // The delimiter j is needed because the text contains a closing parenthesis followed by a
    // quote, which would end a plain raw string early.
    pack(first, "pt-BR.json", R"j({"Save": "Salvar (BR)"})j");
    pack(first, "pt-PT.json", R"j({"Open": "Abrir (PT)"})j");
    pack(first, "zh-Hans.json", R"({"Save": "保存"})");
    // The Turkish and English packs are here to be ignored: both languages use the text passed by
    // the caller.
    pack(first, "tr.json", R"({"Save": "PACK TR"})");
    pack(first, "en.json", R"({"Save": "PACK EN"})");
    VornLocalizationStore store({first});
    // The pt-PT pack has no "Save", so its parent pt-BR supplies it. The reverse does not hold:
    // pt-BR asks for "Open" below and gets the English text, not the one from pt-PT.
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", L::ptPT), "Salvar (BR)");
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "Aç", L::ptPT), "Abrir (PT)");
    EXPECT_EQ(store.resolve(std::nullopt, "Open", "Aç", L::ptBR), "Open");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", L::zhHant), "保存");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", L::tr), "Kaydet");
    EXPECT_EQ(store.resolve(std::nullopt, "Save", "Kaydet", L::en), "Save");
}

TEST_F(VornLocalizationStoreTest, PlainPackOverridesCompressedPackKeyByKey)
{
    // de.json.lzfse (a real LZFSE stream) translates "Lock" and "Settings"; de.json overrides only "Lock".
    copySample("de.json.lzfse", first / "de.json.lzfse");
    pack(first, "de.json", R"({"Lock": "Abschließen"})");
    VornLocalizationStore store({first});
    EXPECT_EQ(store.resolve(std::nullopt, "Lock", "Kilitle", L::de), "Abschließen");
    // The two files are merged by key. If the plain file replaced the compressed one as a whole,
    // this would return "Settings".
    EXPECT_EQ(store.resolve(std::nullopt, "Settings", "Ayarlar", L::de), "Einstellungen");
}

TEST_F(VornLocalizationStoreTest, MorePreferredFolderWinsAndOtherFoldersStillContribute)
{
    pack(VornLocalizationStore::customLanguagePacksDirectory(), "de.json", R"({"A": "custom", "C": "custom only"})");
    pack(VornLocalizationStore::sharedSuiteLocalizationsDirectory(), "de.json", R"({"A": "shared", "B": "shared"})");
    // Built without a folder list, the store searches its fixed locations, where the custom folder
    // ranks above the shared suite folder.
    VornLocalizationStore store;
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "custom");
    EXPECT_EQ(store.resolve(std::nullopt, "B", "", L::de), "shared");
    EXPECT_EQ(store.resolve(std::nullopt, "C", "", L::de), "custom only");

    // A registered folder wins over every fixed one; one registered later wins over it.
    pack(first, "de.json", R"({"A": "first", "B": "first"})");
    pack(second, "de.json", R"({"A": "second"})");
    // German was already looked up above, so registering a folder must also empty the cached
    // catalog; otherwise "custom" would still be returned.
    store.registerSearchDirectory(first);
    store.registerSearchDirectory(second);
    store.registerSearchDirectory(second); // listed once
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "second");
    EXPECT_EQ(store.resolve(std::nullopt, "B", "", L::de), "first");
    const auto folders = store.candidateDirectories();
    // Paths compare by their elements and not by the place they name, so the expected folder is
    // normalised in the same way as the listed one.
    EXPECT_EQ(std::count(folders.begin(), folders.end(), second.lexically_normal()), 1);
    EXPECT_EQ(folders.front(), second.lexically_normal());
}

TEST_F(VornLocalizationStoreTest, DamagedOrWrongShapedPacksContributeNothing)
{
    // A cut-off compressed pack in one folder must not stop the search: the other folder still
    // supplies German.
    copySample("truncated.json.lzfse", first / "de.json.lzfse");
    pack(second, "de.json", R"({"A": "from the sound pack"})");
    // One field of the wrong type rejects the whole pack, so its well-formed strings are not used
    // either.
    pack(first, "fr.json", R"({"isRTL": "yes", "strings": {"A": "never"}})");
    pack(first, "it.json", R"({"code": "it"})"); // no strings or templates: read as a flat map
    pack(first, "es.json", "not json at all");
    VornLocalizationStore store({first, second});
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "from the sound pack");
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::fr), "A");
    EXPECT_EQ(store.resolve(std::nullopt, "code", "", L::it), "it");
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::es), "A");
}

TEST_F(VornLocalizationStoreTest, PacksThatAreNotJSONWeCanHoldAreSkippedAndLogged)
{
    pack(second, "de.json", R"({"A": "from the sound pack"})");
    // 1e999 is valid JSON syntax but too large for a double, and that one number is enough to drop
    // the strings beside it.
    pack(first, "de.json", R"({"strings": {"A": "never"}, "count": 1e999})");
    // The brackets balance, but they nest 400 levels deep with an array instead of an object at
    // the top. The store must skip the file without throwing.
    pack(first, "ja.json", std::string(400, '[') + std::string(400, ']'));
    VornLocalizationStore store({first, second});
    // The inner check runs inside the outer one, so an escaping exception is reported as a failure
    // and the log checks below still run.
    EXPECT_NO_THROW(EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "from the sound pack"));
    EXPECT_NO_THROW(EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::ja), "A"));

    std::vector<std::string> logged;
    for (const VornLogEntry& entry : VornAppLogger::shared("VornKelo")->recentEntries(50, VornLogLevel::warn)) {
        if (entry.category == "localization") {
            logged.push_back(entry.message);
        }
    }
    // Looks for the full path, because both folders hold a de.json and only the one in the first
    // folder may be named in a warning.
    const auto mentions = [&](const std::filesystem::path& file) {
        return std::any_of(logged.begin(), logged.end(), [&](const std::string& message) {
            return message.find(file.string()) != std::string::npos;
        });
    };
    EXPECT_TRUE(mentions(first / "de.json"));
    EXPECT_TRUE(mentions(first / "ja.json"));
    EXPECT_FALSE(mentions(second / "de.json"));
}

TEST_F(VornLocalizationStoreTest, DiskIsSearchedOncePerLanguageUntilReload)
{
    VornLocalizationStore store({first});
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "A");
    pack(first, "de.json", R"({"A": "später"})");
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "A"); // the empty catalog is cached
    // None of these three calls adds a load: German is already cached, although empty, and English
    // and Turkish have no catalog to read.
    store.preloadIfNeeded(L::de);
    store.preloadIfNeeded(L::en);
    store.preloadIfNeeded(L::tr);
    EXPECT_EQ(store.catalogLoadCount(), 1U);
    store.reloadCatalogs();
    // Once the cache has been emptied the file written earlier is found, which accounts for the
    // second load.
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::de), "später");
    EXPECT_EQ(store.catalogLoadCount(), 2U);
}

TEST_F(VornLocalizationStoreTest, LoadJSONPackReplacesWholeAndKeepsOverridesOnFailure)
{
    const auto folder = makeFolder("custom");
    VornTestFiles::writeText(folder / "one.json",
                             R"({"strings": {"A": "pack A"}, "templates": {"Count {0}": "Zahl {0}"}, "isRTL": false})");
    VornTestFiles::writeText(folder / "two.json", R"({"B": "flat B"})");
    // The translation is a number where text is required, so parsing fails and the load throws.
    VornTestFiles::writeText(folder / "bad.json", R"({"strings": {"A": 1}})");
    // The extension is in capitals, so the load at the end passes only if the compressed format is
    // recognised whatever the case.
    std::filesystem::copy_file(VornTestFiles::dataPath("lzfse/de.json.lzfse"), folder / "de.json.LZFSE");
    VornLocalizationStore store;

    store.loadJSONPack(folder / "one.json");
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::en), "pack A");
    // If templates counted as overrides, this would be "Zahl 3".
    EXPECT_EQ(store.resolve(std::nullopt, "Count 3", "", L::en), "Count 3"); // templates are not overrides

    store.loadJSONPack(folder / "two.json");
    // Loading replaces the set instead of merging into it, so "A" from the first file is gone.
    EXPECT_EQ(store.resolve(std::nullopt, "A", "", L::en), "A");
    EXPECT_EQ(store.resolve(std::nullopt, "B", "", L::en), "flat B");

    EXPECT_THROW(store.loadJSONPack(folder / "bad.json"), VornJson::Error);
    // Only the fact that a missing file throws is fixed here, not the exception type, unlike the
    // two failures around it.
    EXPECT_ANY_THROW(store.loadJSONPack(folder / "missing.json"));
    std::filesystem::copy_file(VornTestFiles::dataPath("lzfse/truncated.json.lzfse"), folder / "cut.json.lzfse");
    EXPECT_THROW(store.loadJSONPack(folder / "cut.json.lzfse"), VornLZFSEError);
    // After three failed loads the overrides of two.json are still in force: a load changes them
    // only when it succeeds.
    EXPECT_EQ(store.resolve(std::nullopt, "B", "", L::en), "flat B");

    store.loadJSONPack(folder / "de.json.LZFSE");
    // English returns the German text because it now comes from an override, and those ignore the
    // language asked for.
    EXPECT_EQ(store.resolve(std::nullopt, "Lock", "", L::en), "Sperren");
}

TEST_F(VornLocalizationStoreTest, ResolvesFromManyThreadsWhileTheCacheIsEmptied)
{
    pack(first, "de.json", R"({"strings": {"Lock": "Sperren"}, "templates": {"Delete {0}": "{0} löschen"}})");
    VornLocalizationStore store({first});
    std::atomic<bool> stop {false};
    std::atomic<int> wrong {0};
    std::vector<std::thread> readers;
    // Each reader must get the same three answers whether the German catalog is cached, just
    // emptied or being read again. The second lookup also checks that a capture with multi-byte
    // characters comes through whole.
    for (int t = 0; t < 6; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < 300; ++i) {
                if (store.resolve(std::nullopt, "Lock", "Kilitle", L::de) != "Sperren" ||
                    store.resolve(std::nullopt, "Delete ünïcode", "", L::de) != "ünïcode löschen" ||
                    store.resolve(std::nullopt, "Lock", "Kilitle", L::tr) != "Kilitle") {
                    // Mismatches are only counted here and asserted once after the joins, so a
                    // failure gives one number instead of up to 1800 messages.
                    ++wrong;
                }
            }
        });
    }
    std::thread churn([&] {
        while (!stop) {
            // Registering the same folder again and clearing an empty override set leave the right
            // answers unchanged, so any wrong result comes from a race.
            store.reloadCatalogs();
            store.registerSearchDirectory(first);
            store.clearCustomPack();
        }
    });
    for (auto& reader : readers) {
        reader.join();
    }
    // Set only after the readers are done, so the churn lasts through all their lookups. It must
    // come before the join, or the loop would never end.
    stop = true;
    churn.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(VornLocalizationStoreTest, VornTextResolvesThroughTheSharedStore)
{
    EXPECT_EQ(vornText("Copy", "Kopyala", L::tr), "Kopyala");
    EXPECT_EQ(vornText("Copy", "Kopyala", L::en), "Copy");
    EXPECT_EQ(vornText("Copy", "", L::tr), "Copy");
    // No override is loaded for this key, so passing it changes nothing.
    EXPECT_EQ(vornText("Copy", "Kopyala", std::string_view("key.copy"), L::tr), "Kopyala");
}

} // namespace
