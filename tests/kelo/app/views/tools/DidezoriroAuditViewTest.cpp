/*
 * Checks the audit page at two levels. The DidezoriroAuditRules tests call the view's static
 * functions with hand-made findings, so they need no vault, window or event loop. The
 * DidezoriroAuditViewTest tests open a vault, put a report into the tools view model or let the
 * view scan for one, then show the view and drive it by clicks. After a change of report or
 * language they let the event loop settle before they read the widgets, since they check what has
 * been drawn. Some also take screenshots, in English and Turkish.
 */
#include "KeloToolsViewFixture.h"

#include <cstdlib>
#include <fstream>

#include <QAbstractButton>
#include <QLabel>

#include "kelo/app/views/kit/KeloElidedLabel.h"
#include "kelo/core/crypto/VaultDidezoriroAuditor.h"
#include "kelo/app/views/tools/DidezoriroAuditView.h"
#include "vornkit/desktop/design/VornGlassButton.h"
#include "vornkit/desktop/design/VornGlassTokens.h"
#include "vornkit/desktop/design/VornPrimaryButton.h"
#include "vornkit/localization/VornDateStyle.h"

namespace {

namespace fs = std::filesystem;
using Filter = DidezoriroAuditView::AuditFilter;

// Adds to the tools fixture a folder for the scan to search and a way to read the row buttons as
// plain text, so that a failed comparison prints names.
class DidezoriroAuditViewTest : public KeloToolsViewTest {
protected:
    // A workspace with one plaintext .env file for the scan to find.
    fs::path workspaceWithEnvFile()
    {
        const fs::path workspace = makeFolder("workspace");
        // The stream below creates a file but not its folders, so these have to exist first.
        fs::create_directories(workspace / "api");
        // The stream is a temporary that closes at the end of this statement, so both lines are on
        // disk before the path is returned.
        std::ofstream(workspace / "api" / ".env") << "API_TOKEN=tok_live_abcdef\nPORT=8080\n";
        return workspace;
    }

    // Accessible names carry both the action and its subject, as in "Fix Now: " followed by the
    // item's title, so one string shows which button stands in which row.
    static std::vector<std::string> actionNames(const DidezoriroAuditView& view)
    {
        std::vector<std::string> names;
        for (VornGlassButton* button : view.rowActions()) {
            names.push_back(button->accessibleName().toStdString());
        }
        return names;
    }
};

// Checks both sides of each edge: 85 to 100 is success, 60 to 84 warning and 0 to 59 danger. A
// score outside 0 to 100 also gives danger, so 101 does not pass as a very good score.
TEST(DidezoriroAuditRules, ScoreBandsFollowTheSidebarsEdges)
{
    struct Case {
        std::int64_t score;
        QColor colour;
    };
    const Case cases[] = {{100, VornGlassTokens::success()}, {85, VornGlassTokens::success()},
                          {84, VornGlassTokens::warning()},  {60, VornGlassTokens::warning()},
                          {59, VornGlassTokens::danger()},   {0, VornGlassTokens::danger()},
                          {101, VornGlassTokens::danger()},  {-1, VornGlassTokens::danger()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        EXPECT_EQ(DidezoriroAuditView::bandColour(c.score), c.colour);
    }
}

// Pins the row texts exactly. In the strength line the level and the crack time follow the
// language, while "bits" stays English in Turkish too.
TEST(DidezoriroAuditRules, RowSubtitlesKeepTheirFixedEnglishPieces)
{
    WeakPasswordFinding weak;
    weak.item.title = "Router";
    // The fraction is cut off, not rounded: 47.9 has to read "47 bits" below.
    weak.strength.entropyBits = 47.9;
    weak.strength.level = PasswordStrengthLevel::weak;
    weak.strength.estimatedCrackTimeEN = "3 hours";
    weak.strength.estimatedCrackTimeTR = "3 saat";
    EXPECT_EQ(DidezoriroAuditView::weakSubtitle(weak, VornLanguage::en), "Weak · 47 bits (3 hours)");
    EXPECT_EQ(DidezoriroAuditView::weakSubtitle(weak, VornLanguage::tr), "Zayıf · 47 bits (3 saat)");

    ExpiringCardFinding card;
    card.isExpired = true;
    card.expiryLabel = "01/24";
    EXPECT_EQ(DidezoriroAuditView::expirySubtitle(card), "EXPIRED 01/24");
    card.isExpired = false;
    EXPECT_EQ(DidezoriroAuditView::expirySubtitle(card), "Expires 01/24");

    // With no key names to list, the subtitle falls back to "env config" after the count.
    const auto plain = ExposedEnvFileFinding::make("/w/.env", "~/w/.env", 3, {}, std::nullopt);
    EXPECT_EQ(DidezoriroAuditView::exposedSubtitle(plain), "3 keys · env config");
    // The count comes from the number passed in and not from the names: two names with a count of
    // 3 still give "3 keys".
    const auto named = ExposedEnvFileFinding::make("/w/.env", "~/w/.env", 3, {"A", "B"}, std::nullopt);
    EXPECT_EQ(DidezoriroAuditView::exposedSubtitle(named), "3 keys · A, B");

    VaultItem item;
    item.url = "not a url at all";
    EXPECT_EQ(DidezoriroAuditView::missing2FASubtitle(item), "not a url at all");
    item.url = "https://www.GitHub.com/login";
    EXPECT_EQ(DidezoriroAuditView::missing2FASubtitle(item), "github.com");
}

// The two counts differ on purpose: All adds up the items inside the groups, while the Reused card
// counts the groups themselves.
TEST(DidezoriroAuditRules, ReusedGroupsCountAsGroupsOnTheirCardAndAsItemsInAll)
{
    VaultDidezoriroReport report;
    // Groups of two and three items: All gives 2 + 3 = 5, Reused gives 2.
    report.reusedGroups = {{"a", {VaultItem{}, VaultItem{}}}, {"b", {VaultItem{}, VaultItem{}, VaultItem{}}}};
    EXPECT_EQ(DidezoriroAuditView::filterCount(report, Filter::all), 5);
    EXPECT_EQ(DidezoriroAuditView::filterCount(report, Filter::reused), 2);
    // All expands to just the sections that have findings, and a single filter without findings
    // gives no section at all.
    EXPECT_EQ(DidezoriroAuditView::visibleSections(report, Filter::all), std::vector<Filter>{Filter::reused});
    EXPECT_TRUE(DidezoriroAuditView::visibleSections(report, Filter::stale).empty());
    EXPECT_TRUE(DidezoriroAuditView::visibleSections(VaultDidezoriroReport{}, Filter::all).empty());
}

// Follows one view through its whole course: no report, scan, full list, narrowed list, import of
// the found file, then the other language.
TEST_F(DidezoriroAuditViewTest, AppearingWithoutAReportScansAndTheFiltersNarrowTheDemoVaultsFindings)
{
    KeloStudioViewModel& vm = openDemoVault();
    KeloStudioToolPorts ports;
    // The workspace is the one root handed to the scan, which is why exactly one exposed file is
    // expected later.
    ports.workspaceRoots = std::vector<fs::path>{workspaceWithEnvFile()};
    vm.setToolPorts(ports);
    // Without a report the view has to start a scan when it appears. A report left from opening
    // the vault would hide that.
    vm.tools().setDidezoriroReport(std::nullopt);

    DidezoriroAuditView view(vm.items(), vm.editorSheet(), vm.tools(), vm.settingsAndLinks());
    // No score beside "Analyzing…": the vault's is not known yet.
    EXPECT_EQ(view.shownScore(), std::nullopt);
    EXPECT_EQ(view.summaryLine()->text().toStdString(), "Analyzing vault cryptographic hygiene…");
    EXPECT_EQ(view.filterCard(Filter::all), nullptr);
    view.show();
    // Read straight after show() with no wait between, so the scan must have begun by the time
    // show() returns.
    EXPECT_TRUE(vm.tools().isScanningDidezoriro());
    EXPECT_FALSE(view.rescanButton()->isEnabled());
    // Waits for both the report and the end of the scan, because the rescan button is expected to
    // be enabled again further down.
    ASSERT_TRUE(
        waitUntil([&] { return vm.tools().didezoriroReport().has_value() && !vm.tools().isScanningDidezoriro(); }));
    VornQtTestSupport::settle();
    // A copy, so that the expectations below keep comparing with this scan's findings whatever the
    // view model holds later.
    const VaultDidezoriroReport report = *vm.tools().didezoriroReport();
    EXPECT_TRUE(view.rescanButton()->isEnabled());
    EXPECT_EQ(view.shownScore(), report.healthScore);
    EXPECT_EQ(view.summaryLine()->text().toStdString(), report.summaryEN);
    ASSERT_EQ(report.exposedEnvFiles.size(), 1U);
    ASSERT_FALSE(report.weakItems.empty());
    shotAt(view, "audit-all", 900, 1400);

    // Taken while All is active. The narrowed list must be shorter than this, which also shows
    // that All held rows from other sections.
    const std::size_t allRows = view.rowActions().size();
    click(view.filterCard(Filter::weak));
    EXPECT_EQ(view.filter(), Filter::weak);
    EXPECT_TRUE(view.filterCard(Filter::weak)->isChecked());
    EXPECT_FALSE(view.filterCard(Filter::all)->isChecked());
    EXPECT_EQ(view.rowActions().size(), report.weakItems.size());
    EXPECT_LT(view.rowActions().size(), allRows);
    EXPECT_EQ(actionNames(view).front(), "Fix Now: " + report.weakItems.front().item.title);
    // A second click on the active card must leave its filter on, not switch it off.
    click(view.filterCard(Filter::weak));
    EXPECT_EQ(view.filter(), Filter::weak);

    click(view.filterCard(Filter::exposedEnv));
    ASSERT_EQ(view.rowActions().size(), 1U);
    EXPECT_EQ(actionNames(view).front(), "Import to Vault: " + report.exposedEnvFiles.front().displayPath);
    // Counted before the click, since the demo vault may hold bundles of its own. The import is
    // then awaited as one more than this.
    const std::size_t envBundles = vm.items().envSecretItems().size();
    click(view.rowActions().front());
    ASSERT_TRUE(waitUntil([&] { return vm.items().envSecretItems().size() == envBundles + 1; }));

    vm.settingsAndLinks().setLanguage(VornLanguage::tr);
    VornQtTestSupport::settle();
    click(view.filterCard(Filter::all));
    shotAt(view, "audit-all-tr", 900, 1400);
    shotAt(view, "audit-narrow-tr", 520, 1400);
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
}

// Covers the way from a finding to its item: the click leaves the audit page, selects the item and
// opens the editor on it.
TEST_F(DidezoriroAuditViewTest, AnItemFindingOpensTheEditorOnThatItem)
{
    KeloStudioViewModel& vm = openDemoVault();
    ASSERT_TRUE(waitUntil([&] { return vm.tools().didezoriroReport().has_value(); }));
    // Starts on the audit page, so that arriving at all items below can only be the click's doing.
    vm.items().setDestination(KeloSidebarDestination::didezoriro());
    DidezoriroAuditView view(vm.items(), vm.editorSheet(), vm.tools(), vm.settingsAndLinks());
    view.show();
    VornQtTestSupport::settle();
    click(view.filterCard(Filter::weak));
    // Copied before the click, so the later checks do not depend on the report staying as it is.
    const VaultItem expected = vm.tools().didezoriroReport()->weakItems.front().item;
    click(view.rowActions().front());
    EXPECT_EQ(vm.items().destination(), KeloSidebarDestination::allItems());
    EXPECT_EQ(vm.items().selectedItemID(), expected.id);
    EXPECT_TRUE(vm.editorSheet().showItemEditorSheet());
    ASSERT_TRUE(vm.editorSheet().editingItem());
    EXPECT_EQ(vm.editorSheet().editingItem()->id, expected.id);
}

TEST_F(DidezoriroAuditViewTest, AReportWithoutFindingsShowsTheZeroIssuesCardUnderEveryFilter)
{
    KeloStudioViewModel& vm = openVault();
    VaultDidezoriroReport clean;
    clean.healthScore = 100;
    clean.summaryEN = "Vault security posture is spotless — zero weak, reused, or exposed secrets.";
    // Set before the view is shown: with a report present, appearing must not start a scan, which
    // is checked below.
    vm.tools().setDidezoriroReport(clean);
    DidezoriroAuditView view(vm.items(), vm.editorSheet(), vm.tools(), vm.settingsAndLinks());
    view.show();
    VornQtTestSupport::settle();
    EXPECT_FALSE(vm.tools().isScanningDidezoriro());
    EXPECT_TRUE(view.showsZeroIssuesCard());
    // Stale has no findings either, yet its card can be clicked and the page keeps the zero issues
    // card instead of going blank.
    click(view.filterCard(Filter::stale));
    EXPECT_TRUE(view.showsZeroIssuesCard());
    EXPECT_TRUE(view.rowActions().empty());
    shotAt(view, "audit-clean", 760, 520);
}

} // namespace

namespace {

// The date under a stale password is written as the system's locale writes it, whatever the page's language:
// only the words before it change. The reused rows' subtitles say "keys" for every count, and their Turkish word;
// the summary's words stay the same for a count of one.
TEST_F(DidezoriroAuditViewTest, StaleDateFollowsTheSystemsLocaleAndSubtitlesTheLanguage)
{
    KeloStudioViewModel& vm = openVault();
    // The unlock's own audit of the empty vault would otherwise land over the report set below.
    ASSERT_TRUE(waitUntil([&] { return vm.tools().didezoriroReport().has_value() && !vm.tools().isScanningDidezoriro(); }));
    VaultItem stale = VaultItem::makeNew(VaultItemKind::login, "Forum", SecretEnvironment::personal, *clock,
                                         systemRandom());
    // 2026-08-19 12:00 UTC
    stale.passwordChangedAt = VaultItem::Date(std::chrono::seconds(1'787'140'800));
    // Builds an env bundle with one entry for each key name, so the length of the list decides the
    // count in the row's subtitle.
    const auto bundle = [&](const char* title, std::initializer_list<const char*> keys) {
        VaultItem env = VaultItem::makeNew(VaultItemKind::envSecret, title, SecretEnvironment::personal, *clock,
                                           systemRandom());
        for (const char* key : keys)
            env.envEntries.push_back(EnvEntry{VornUUID::random(), key, "v", false, ""});
        return env;
    };
    const VaultItem five = bundle("Deploy env", {"A", "B", "C", "D", "E"});
    const VaultItem one = bundle("Single env", {"A"});
    VaultDidezoriroReport report;
    report.healthScore = 90;
    // The report takes its copy here, so the password given to this item further down reaches only
    // the audited document.
    report.staleItems = {stale};
    report.reusedGroups = {ReusedPasswordGroup{"group", {five, one}}};
    // The summary lines as the audit writes them for one reused group and one stale password.
    VaultDocument audited;
    // Both logins share this password, which makes the one reused group. It is long and mixed, in
    // keeping with the 0 weak expected in the summary.
    stale.password = "Xq7#mP2$vL9@wR4!kT6&";
    VaultItem mail = VaultItem::makeNew(VaultItemKind::login, "Mail", SecretEnvironment::personal, *clock,
                                        systemRandom());
    mail.password = stale.password;
    // Changed 300 days after the other. The audit below runs at day 400, so the two passwords are
    // 400 and 100 days old, on either side of the 180 passed in, and one is counted stale.
    mail.passwordChangedAt = stale.passwordChangedAt + std::chrono::days(300);
    audited.items = {stale, mail};
    const VaultDidezoriroReport real = VaultDidezoriroAuditor::audit(
        audited, {}, stale.passwordChangedAt + std::chrono::days(400), 180, "UTC", systemRandom());
    report.summaryEN = real.summaryEN;
    report.summaryTR = real.summaryTR;
    vm.tools().setDidezoriroReport(report);
    DidezoriroAuditView view(vm.items(), vm.editorSheet(), vm.tools(), vm.settingsAndLinks());
    view.show();
    // Lets pending updates finish, then gathers the text of the labels and of the elided labels.
    // Hidden children are found too, and a text listed twice does no harm, because the checks only
    // ask whether a text is contained.
    const auto shown = [&] {
        VornQtTestSupport::settle();
        QStringList texts;
        for (QLabel* label : view.findChildren<QLabel*>())
            texts.push_back(label->text());
        for (QWidget* widget : view.findChildren<QWidget*>()) {
            if (auto* elided = dynamic_cast<KeloElidedLabel*>(widget))
                texts.push_back(elided->text());
        }
        return texts;
    };
    // Worked out from the locale of the machine that runs the test, so the language loop holds on
    // any of them. It has to be read before LC_ALL is changed below.
    const QString systemDate =
        QString::fromStdString(VornDateStyle::abbreviated(2026, 8, 19, VornDateStyle::systemLocaleName()));
    const struct {
        VornLanguage language;
        QString staleLine;
        QStringList lines;
    } cases[] = {
        {VornLanguage::en, QStringLiteral("Last rotated ") + systemDate,
         {QStringLiteral("5 keys"), QStringLiteral("1 keys"),
          QStringLiteral("0 weak, 1 reused groups, 0 missing 2FA, 1 stale, 0 plaintext .env files.")}},
        {VornLanguage::tr, QStringLiteral("Son değişim ") + systemDate,
         {QStringLiteral("5 anahtar"), QStringLiteral("1 anahtar"),
          QStringLiteral("0 zayıf, 1 tekrarlanan grup, 0 eksik 2FA, 1 eski parola, 0 düz metin .env dosyası.")}},
    };
    // The same view is kept for both languages, so this also checks that a page already shown
    // changes its words.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.language)));
        vm.settingsAndLinks().setLanguage(c.language);
        const QStringList texts = shown();
        QStringList expectedTexts = c.lines;
        expectedTexts.push_back(c.staleLine);
        for (const QString& expected : expectedTexts)
            EXPECT_TRUE(texts.contains(expected)) << expected.toStdString() << " in " << texts.join(u'|').toStdString();
        const std::string code(rawValue(c.language));
        VornQtTestSupport::shot(view, ("didezoriro-summary-" + code).c_str(), 900);
        for (const Filter filter : {Filter::stale, Filter::reused}) {
            view.setFilter(filter);
            VornQtTestSupport::shot(view, ("didezoriro-" + std::to_string(static_cast<int>(filter)) + "-" + code).c_str(),
                                    900);
        }
        // The next pass looks for the stale line and the reused rows together, and only All shows
        // both sections.
        view.setFilter(Filter::all);
    }
    // A locale whose modifier names its script writes the day in those letters (the toolkit's own locale drops it).
    vm.settingsAndLinks().setLanguage(VornLanguage::en);
    const char* savedLocale = std::getenv("LC_ALL");
    // Copied at once, because setenv may invalidate the pointer getenv returned. Afterwards the
    // pointer is only compared with null, which tells an unset variable from an empty one.
    const std::string saved = savedLocale == nullptr ? std::string() : std::string(savedLocale);
    ::setenv("LC_ALL", "sr_RS@latin", 1);
    view.setFilter(Filter::all);
    // Has to be read before LC_ALL is put back, as the date expected below is the one written
    // under the changed locale.
    const QStringList latin = shown();
    if (savedLocale == nullptr)
        ::unsetenv("LC_ALL");
    else
        ::setenv("LC_ALL", saved.c_str(), 1);
    EXPECT_TRUE(latin.contains(QStringLiteral("Last rotated 19. avg 2026."))) << latin.join(u'|').toStdString();
    // Only EXPECT checks stand between the first language change and this line, so a failed one
    // does not keep English from being restored.
    VornLanguages::setCurrent(VornLanguage::en);
}

// What the page shows under a stale password, by the system's locale and the page's language.
TEST(DidezoriroAuditRules, StaleSubtitleWritesTheDayInTheSystemsLocale)
{
    // Noon leaves room on both sides: an offset of less than twelve hours either way still gives
    // the 19th.
    VaultItem stale;
    // 2026-08-19 12:00 UTC
    stale.passwordChangedAt = VaultItem::Date(std::chrono::seconds(1'787'140'800));
    // The language picks the words and the locale the day, so mixed pairs matter most: Turkish
    // with de_DE gives "Son değişim 19. Aug. 2026". The "C" locale is written as en_US is.
    const struct {
        VornLanguage language;
        const char* systemLocale;
        std::string expected;
    } cases[] = {
        {VornLanguage::en, "en_US", "Last rotated Aug 19, 2026"},
        {VornLanguage::tr, "en_US", "Son değişim Aug 19, 2026"},
        {VornLanguage::tr, "C", "Son değişim Aug 19, 2026"},
        {VornLanguage::en, "tr_TR", "Last rotated 19 Ağu 2026"},
        {VornLanguage::tr, "tr_TR", "Son değişim 19 Ağu 2026"},
        {VornLanguage::tr, "de_DE", "Son değişim 19. Aug. 2026"},
        {VornLanguage::en, "sr_RS@latin", "Last rotated 19. avg 2026."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemLocale);
        // The locale is passed as an argument, so unlike the view test above this one leaves the
        // environment alone.
        EXPECT_EQ(DidezoriroAuditView::staleSubtitle(stale, c.language, c.systemLocale), c.expected);
    }
}

} // namespace
