/*
 * Checks how the current language follows from the stored preference and the system's language
 * variables, and how a choice is saved and announced. The tests set up both sources through the
 * fixture, then read the result through VornLanguages, vornText or the defaults file itself. The
 * environment, the notification center and the persistence guard are shared by the whole process,
 * so the fixture puts the variables back and removes its observer, and the guard's depth is
 * expected to return to 0.
 */
#include "vornkit/language/VornLanguage.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "VornTestEnvironment.h"
#include "vornkit/defaults/VornUserDefaults.h"
#include "vornkit/localization/VornLanguagePersistenceGuard.h"
#include "vornkit/localization/VornLanguageSelection.h"
#include "vornkit/localization/VornSystemLanguages.h"
#include "vornkit/language/VornText.h"
#include "vornkit/notifications/VornNotificationCenter.h"

namespace {

using L = VornLanguage;

// Each test states the system's languages itself: LANGUAGE, LC_ALL, LC_MESSAGES and LANG are saved, cleared and
// restored, and the user defaults live in the temporary home.
class VornLanguagePreferenceTest : public VornTempHomeTest {
protected:
    static constexpr const char* localeVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        for (const char* name : localeVariables) {
            const char* value = std::getenv(name);
            // The value is copied before unsetenv, which may invalidate the pointer from getenv.
            // An empty optional marks a variable that was not set, so TearDown unsets it again and
            // does not leave it as empty text.
            m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        m_token = VornNotificationCenter::defaultCenter().addObserver(
            std::string(vornLanguageDidChange),
            [this](const VornNotification& n) { m_posted.push_back(std::any_cast<VornLanguage>(n.object)); });
    }

    void TearDown() override
    {
        // The observer captures this, so it must be gone before the fixture is destroyed.
        VornNotificationCenter::defaultCenter().removeObserver(m_token);
        for (const auto& [name, value] : m_saved) {
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
        }
        VornTempHomeTest::TearDown();
    }

    // A null argument unsets its variable, so setSystem("fr") also clears LANG. LC_ALL and
    // LC_MESSAGES are left as they are.
    static void setSystem(const char* language, const char* lang = nullptr)
    {
        language ? ::setenv("LANGUAGE", language, 1) : ::unsetenv("LANGUAGE");
        lang ? ::setenv("LANG", lang, 1) : ::unsetenv("LANG");
    }

    // Writes the preference without going through VornLanguages, so a test can plant padded text
    // or an unknown code.
    static void store(const std::string& value)
    {
        VornUserDefaults::standard().setString(VornLanguages::defaultsKey, value);
    }

    // The stored value as the defaults file holds it.
    std::optional<std::string> storedOnDisk() const
    {
        // The file is parsed anew on each call, bypassing VornUserDefaults, so the result is what
        // reached the disk. A missing file and a missing key both give no value.
        const auto file = configHome() / "ZarquelOn" / "com.zarquelon.vornkelo.json";
        if (!std::filesystem::exists(file)) {
            return std::nullopt;
        }
        const auto json = nlohmann::json::parse(VornTestFiles::readText(file));
        const auto found = json.find(std::string(VornLanguages::defaultsKey));
        return found == json.end() ? std::nullopt : std::optional<std::string>(found->get<std::string>());
    }

    std::vector<L> m_posted;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
    VornNotificationCenter::Token m_token;
};

TEST_F(VornLanguagePreferenceTest, SystemLanguagesComeFromTheEnvironmentInOrder)
{
    ::setenv("LANGUAGE", "de_AT.UTF-8:fr::pt_BR@euro", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::setenv("LC_MESSAGES", "POSIX", 1);
    ::setenv("LANG", "ja_JP.UTF-8", 1);
    // The empty entry between the two colons is dropped, codeset and modifier are cut off, and C
    // and POSIX add no language, so LANG comes right after the LANGUAGE list.
    EXPECT_EQ(VornSystemLanguages::preferredLanguages(), (std::vector<std::string> {"de_AT", "fr", "pt_BR", "ja_JP"}));
    EXPECT_EQ(VornLanguages::systemResolved(), L::de);

    setSystem("sr:xx", "tr_TR.UTF-8");
    // Neither sr nor xx leads to a language offered here, so the search goes on to LANG.
    EXPECT_EQ(VornLanguages::systemResolved(), L::tr);
    setSystem(nullptr, nullptr);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    EXPECT_EQ(VornLanguages::systemResolved(), L::en);
}

TEST_F(VornLanguagePreferenceTest, StoredValueDecidesTheCurrentLanguage)
{
    setSystem("fr");
    EXPECT_EQ(VornLanguages::storedPreferenceCode(), "system"); // nothing stored yet
    EXPECT_TRUE(VornLanguages::isFollowingSystem());
    EXPECT_EQ(VornLanguages::current(), L::fr);

    store("  tr  ");
    EXPECT_EQ(VornLanguages::storedPreferenceCode(), "tr");
    EXPECT_EQ(VornLanguages::current(), L::tr);
    EXPECT_EQ(VornLanguageSelection::current(), VornLanguageSelection::explicitLanguage(L::tr));

    store("SYSTEM");
    EXPECT_TRUE(VornLanguages::isFollowingSystem());
    EXPECT_EQ(VornLanguageSelection::current(), VornLanguageSelection::system());
    EXPECT_EQ(VornLanguageSelection::current().resolvedLanguage(), L::fr);

    store("xx");
    // An unknown code still counts as a choice, so the system is not being followed, yet the
    // language falls back to the system's fr.
    EXPECT_FALSE(VornLanguages::isFollowingSystem());
    EXPECT_EQ(VornLanguages::current(), L::fr);

    store("   ");
    EXPECT_TRUE(VornLanguages::isFollowingSystem());
}

TEST_F(VornLanguagePreferenceTest, TextsInTheCurrentLanguageDoNotReadTheDefaultsFileEachTime)
{
    // Read system calls of the whole process, from /proc/self/io.
    const auto readCalls = [] {
        std::ifstream io("/proc/self/io");
        std::string name;
        std::uint64_t value = 0;
        // Stops at the syscr line with its number left in value.
        while (io >> name >> value && name != "syscr:") {
        }
        return value;
    };
    store("tr");
    // This first call comes before the count starts, so loading the preference is not charged to
    // the loop.
    ASSERT_EQ(vornText("Copy", "Kopyala"), "Kopyala");
    const std::uint64_t before = readCalls();
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(vornText("Copy", "Kopyala"), "Kopyala");
    }
    // One read per lookup would add at least 300. The allowance of 30 leaves room for the reads
    // that readCalls itself makes.
    EXPECT_LT(readCalls() - before, 30U);

    // A change by another writer of the same file is still seen at once.
    VornUserDefaults("com.zarquelon.vornkelo").setString(VornLanguages::defaultsKey, "en");
    EXPECT_EQ(vornText("Copy", "Kopyala"), "Copy");
}

TEST_F(VornLanguagePreferenceTest, ANumberNoDoubleHoldsInTheDefaultsFileIsNotFatal)
{
    setSystem("fr");
    const auto file = configHome() / "ZarquelOn" / "com.zarquelon.vornkelo.json";
    std::filesystem::create_directories(file.parent_path());
    VornTestFiles::writeText(file, "{\"" + std::string(VornLanguages::defaultsKey) + R"(": "tr", "zoom": 1e999})");
    // The number spoils the whole file: the tr stored next to it is not used, and the system's fr
    // decides.
    EXPECT_NO_THROW(EXPECT_EQ(VornLanguages::current(), L::fr));
    EXPECT_NO_THROW(EXPECT_EQ(vornText("Copy", "Kopyala"), "Copy"));
}

TEST_F(VornLanguagePreferenceTest, ChoicePersistsInTheDefaultsFileAndNotifies)
{
    setSystem("de");
    VornLanguages::setCurrent(L::ja);
    EXPECT_EQ(storedOnDisk(), "ja");
    EXPECT_EQ(VornLanguages::current(), L::ja);

    VornLanguages::setFollowSystem();
    EXPECT_EQ(storedOnDisk(), "system");
    EXPECT_EQ(VornLanguages::current(), L::de);
    setSystem("it_IT.UTF-8"); // a change of the system's languages shows at the next read
    EXPECT_EQ(VornLanguages::current(), L::it);

    // Following the system announces the language it resolved to at that moment, de. The later
    // switch to Italian in the environment posts nothing.
    EXPECT_EQ(m_posted, (std::vector<L> {L::ja, L::de}));
}

TEST_F(VornLanguagePreferenceTest, ApplyFollowSystemKeepsSystemStoredWhileTheCallbackAppliesALanguage)
{
    setSystem("fr");
    VornLanguages::setCurrent(L::de);
    m_posted.clear();
    VornLanguages::applyFollowSystem([] {
        EXPECT_EQ(VornLanguagePersistenceGuard::shared().suppressDepth(), 1);
        VornLanguages::setCurrent(L::fr);
        VornLanguages::applyFollowSystem([] { EXPECT_EQ(VornLanguagePersistenceGuard::shared().suppressDepth(), 2); });
        // Following the system is stored even inside a suppressed stretch.
        store("de");
        VornLanguages::setFollowSystem();
    });
    EXPECT_EQ(VornLanguagePersistenceGuard::shared().suppressDepth(), 0);
    EXPECT_EQ(storedOnDisk(), "system");
    // Four calls ran, setCurrent, the nested applyFollowSystem, setFollowSystem and the outer
    // applyFollowSystem, and four notifications are expected. All carry fr, which is also what the
    // system resolves to; the direct store of de announces nothing.
    EXPECT_EQ(m_posted, (std::vector<L> {L::fr, L::fr, L::fr, L::fr}));

    VornLanguages::setCurrent(L::fr);
    // With the depth back at 0, setCurrent writes to the file again.
    EXPECT_EQ(storedOnDisk(), "fr");
}

TEST_F(VornLanguagePreferenceTest, GuardIsLoweredWhenTheCallbackThrows)
{
    EXPECT_THROW(VornLanguages::applyFollowSystem([] { throw std::runtime_error("callback failed"); }),
                 std::runtime_error);
    EXPECT_EQ(VornLanguagePersistenceGuard::shared().suppressDepth(), 0);
    // With a count of -1, the next applyFollowSystem would only raise it to 0 and its callback
    // would run unsuppressed.
    VornLanguagePersistenceGuard::shared().lower(); // never below zero
    EXPECT_EQ(VornLanguagePersistenceGuard::shared().suppressDepth(), 0);
}

} // namespace
