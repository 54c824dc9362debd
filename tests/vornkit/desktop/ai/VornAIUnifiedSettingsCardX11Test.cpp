#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "../../ai/ui/FakeCatalogSource.h"
#include "VornTestEnvironment.h"
#include "vornkit/desktop/settingscard/VornAIClickableBox.h"
#include "vornkit/desktop/ai/VornAIModelBrowser.h"
#include "vornkit/desktop/settingscard/VornAISettingsStyle.h"
#include "vornkit/desktop/ai/VornAIUnifiedSettingsCard.h"
#include "vornkit/desktop/credits/VornAppBudgetEditorBlock.h"
#include "vornkit/desktop/credits/VornCreditsAuthBlock.h"
#include "vornkit/desktop/status/VornStatusText.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/notifications/VornNotificationCenter.h"

namespace {

VornAIModelPricing pricing(std::optional<double> input, std::optional<double> output)
{
    VornAIModelPricing p;
    p.currency = "USD";
    p.inputPer1M = input;
    p.outputPer1M = output;
    return p;
}

// Qt allows one application object per process, so all tests share this one. The argument count
// and array are static because QApplication keeps referring to them for as long as it lives.
QApplication& application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_ai";
    static char* argv[] = {name, nullptr};
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

// Stands in for the account store. It answers from a state the test can edit at will and logs each
// action as a short text, so a test can check which calls were made, in what order and with which
// argument.
class FakeCreditsSource final : public VornCreditsCardSource {
public:
    VornCreditsCardSnapshot state;
    std::vector<std::string> calls;
    // There is one slot, so a second observer would replace the first, and removal empties it
    // whatever id is given. A test calls it to announce a change of state and may do so only while
    // something is registered, since calling an empty std::function throws.
    std::function<void()> observer;

    [[nodiscard]] VornCreditsCardSnapshot snapshot() const override { return state; }
    int addObserver(std::function<void()> o) override
    {
        observer = std::move(o);
        return 1;
    }
    void removeObserver(int) override { observer = nullptr; }
    void refreshIfStale(int maxAgeSeconds) override { calls.push_back("refreshIfStale " + std::to_string(maxAgeSeconds)); }
    void refresh() override { calls.push_back("refresh"); }
    void signOut() override { calls.push_back("signOut"); }
    void startOneClickSignIn() override { calls.push_back("signIn"); }
    void startDeviceSignIn() override { calls.push_back("deviceSignIn"); }
    void cancelPendingSignIn() override { calls.push_back("cancelSignIn"); }
    // Logs the token as text and then reports failure at once, inside the call, so a caller has to
    // cope with its completion running before this returns.
    void saveManualToken(VornSecureBuffer token, SignInCompletion done) override
    {
        calls.push_back("saveToken " + std::string(token.view()));
        if (done)
            done(false);
    }
    void openTopUpPage(VornLanguage) override { calls.push_back("topUp"); }
    void openBudgetsPage(VornLanguage) override { calls.push_back("budgets"); }
    // Points at a member of this object, so the editor lives exactly as long as the source.
    [[nodiscard]] VornBudgetEditorSource* budgetEditor() override { return &editor; }

    // Its budget is separate from the one in the snapshot; a test that needs the summary and the
    // editor to agree sets both. Saving just counts and does not call the completion.
    class Editor final : public VornBudgetEditorSource {
    public:
        std::optional<VornAppBudgetStatus> budget;
        int saves = 0;
        [[nodiscard]] std::optional<VornAppBudgetStatus> currentAppBudget() const override { return budget; }
        [[nodiscard]] bool isSavingBudget() const override { return false; }
        void saveAppBudget(std::optional<double>, std::optional<double>, Completion) override { ++saves; }
        void deleteAppBudget(Completion) override {}
    } editor;
};

// Builds a catalog entry with the same window, reasoning flag and summary for every model, the
// Turkish summary first and the English second. The vendor is chosen from the stored provider id
// because the parameter has already been moved from: ollama gives Meta, anything else Anthropic.
VornAIModelSpec catalogModel(std::string id, std::string provider, std::string apiModelId, std::string name,
                             std::string deployment, std::int64_t order)
{
    VornAIModelSpec s;
    s.id = std::move(id);
    s.providerId = std::move(provider);
    s.apiModelId = std::move(apiModelId);
    s.displayName = std::move(name);
    s.deployment = std::move(deployment);
    s.vendor = s.providerId == "ollama" ? "Meta" : "Anthropic";
    s.sortOrder = order;
    s.contextWindow = 200000;
    s.capabilities.reasoning = true;
    s.summary = {"Uzun ve karmaşık işler için güçlü bir model.", "A strong model for long, complex work."};
    return s;
}

class VornAIUnifiedSettingsCardX11Test : public VornTempHomeTest {
protected:
    // The base class runs first so that the temporary home is in place before the application and
    // card start. The catalog gets one cloud model with prices and one local model with a memory
    // need; tests that want more add them before building the card.
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        application();
        catalog.doc.catalogVersion = "2026.12.1";
        auto claude = catalogModel("anthropic/claude-sonnet-4-5", "anthropic", "claude-sonnet-4-5",
                                   "Claude Sonnet 4.5", "cloud", 1);
        claude.pricing = pricing(3.0, 15.0);
        claude.capabilities.vision = true;
        auto llama = catalogModel("ollama/llama3.2", "ollama", "llama3.2", "Llama 3.2", "local", 2);
        llama.localSpecs = VornAILocalModelSpecs{};
        llama.localSpecs->minRamGb = 7.5;
        llama.localSpecs->ollamaTag = "llama3.2";
        catalog.doc.models = {claude, llama};
    }

    // The callbacks refer back to the fixture, so what the card writes lands in config and
    // savedKeys, where tests read it.
    VornAIUnifiedSettingsModel::Inputs inputs(std::optional<VornLanguage> language)
    {
        VornAIUnifiedSettingsModel::Inputs inputs;
        inputs.config = {[this] { return config; }, [this](const VornAIConfig& c) { config = c; }};
        // Passed as a value when the inputs are built, so a test has to set it before that.
        inputs.hasSavedAPIKey = hasSavedKey;
        // The result is looked up on each call, so a test can switch the keyring from failing to
        // working while the card is open.
        inputs.keyActions.save = [this](const VornSecureBuffer& key) {
            savedKeys.emplace_back(key.view());
            return keyringWorks;
        };
        inputs.keyActions.clear = [] { return true; };
        inputs.languageOverride = language;
        inputs.catalog = &catalog;
        inputs.credits = &credits;
        return inputs;
    }

    // Builds the card without showing it, which leaves room to open sections through the UI state
    // first. The fixture owns it, and the size is fixed so that the layout does not depend on the
    // screen.
    VornAIUnifiedSettingsCard& card(std::optional<VornLanguage> language = VornLanguage::en)
    {
        m_card = std::make_unique<VornAIUnifiedSettingsCard>(inputs(language), QColor(0x8B, 0x7C, 0xFF));
        m_card->resize(640, 900);
        return *m_card;
    }

    // In the card, or in `root` when given.
    template <typename T>
    T* find(const QString& accessibleName, QWidget* root = nullptr)
    {
        // In a test that never calls card() there is no card to fall back on, so such a test has
        // to pass its own root.
        if (root == nullptr) {
            root = m_card.get();
        }
        for (T* widget : root->findChildren<T*>()) {
            // Visibility is judged relative to the root, so a widget in a closed section is
            // skipped even though it exists. Several tests rely on this and read a null result as
            // hidden.
            if (widget->accessibleName() == accessibleName && widget->isVisibleTo(root)) {
                return widget;
            }
        }
        return nullptr;
    }

    // Matches part of a label's text, and only in QLabel widgets that are visible within the card.
    bool showsText(const QString& text)
    {
        for (QLabel* l : m_card->findChildren<QLabel*>()) {
            if (l->text().contains(text) && l->isVisibleTo(m_card.get())) {
                return true;
            }
        }
        return false;
    }

    void settle()
    {
        // Processing events does not by itself deliver deletions requested with deleteLater
        // outside a running event loop, so they are sent explicitly. Three rounds are made because
        // handling one event can queue another, for example a redraw that replaces widgets.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // Saved only when asked: VORNKELO_SHOTS_DIR names the folder.
    void shot(const char* name, int width = 640)
    {
        const char* dir = std::getenv("VORNKELO_SHOTS_DIR");
        if (!dir) {
            return;
        }
        settle();
        m_card->adjustSize();
        // A layout whose height does not depend on its width reports no positive value here, and
        // the size hint is used instead. This resizes the card, so checks that depend on its size
        // belong before the picture.
        m_card->resize(width, m_card->heightForWidth(width) > 0 ? m_card->heightForWidth(width) : m_card->sizeHint().height());
        settle();
        constexpr int margin = 16;
        // The margin is added on both sides: a card 640 wide gives an image 672 wide.
        QImage image(m_card->size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
        image.fill(QColor(0x1B, 0x1E, 0x2B));
        QPainter painter(&image);
        // Only the children are drawn, not the card's own window background, which is why the
        // image was filled with a dark colour beforehand.
        m_card->render(&painter, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        // The painter must let go of the image before it is saved.
        painter.end();
        std::filesystem::create_directories(dir);
        image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
    }

    FakeCatalogSource catalog;
    FakeCreditsSource credits;
    // Starts on the credits provider with the automatic router, the state in which the Auto tile
    // counts as selected.
    VornAIConfig config{VornAIProvider::zarquelOnCredits, "https://api.zarquelon.com/v1/ai/chat/completions",
                        "zarquelon-auto"};
    bool hasSavedKey = false;
    bool keyringWorks = true;
    std::vector<std::string> savedKeys;
    // Declared last so that it is destroyed first: the card holds pointers to the catalog and
    // credits above and callbacks into the other members.
    std::unique_ptr<VornAIUnifiedSettingsCard> m_card;
};

TEST_F(VornAIUnifiedSettingsCardX11Test, ShowingTheCardRefreshesBothStores)
{
    auto& c = card();
    c.show();
    settle();
    // Comparing the whole list also proves that showing the card made no other call and did not
    // ask twice.
    EXPECT_EQ(credits.calls, std::vector<std::string>{"refreshIfStale 300"});
    EXPECT_EQ(catalog.refreshes, (std::vector<std::pair<bool, bool>>{{false, true}}));
    EXPECT_TRUE(showsText("✓ Selected")) << "the Auto tile shows the configured router as selected";
    EXPECT_TRUE(showsText("Active: ZarquelOn Auto (Smart Cost Router)"));
    EXPECT_TRUE(showsText("Not connected"));
    shot("card-en-signed-out");
}

TEST_F(VornAIUnifiedSettingsCardX11Test, TappingAQuickPickWritesTheConfiguration)
{
    auto& c = card();
    c.show();
    settle();
    // The accessible name joins the tile's heading and the model it picks, so this also checks
    // which model the catalog yielded for that heading.
    auto* tile = find<VornAIClickableBox>("Most Capable: Claude Sonnet 4.5");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    settle();
    EXPECT_EQ(config.model, "anthropic/claude-sonnet-4-5");
    // Picking a catalog model changes the model but leaves the provider on credits.
    EXPECT_EQ(config.provider, VornAIProvider::zarquelOnCredits);
    EXPECT_TRUE(showsText("Active: Claude Sonnet 4.5"));
}

TEST_F(VornAIUnifiedSettingsCardX11Test, OwnKeyPanelSavesThroughTheKeyringAndReportsFailure)
{
    config = {VornAIProvider::openAI, "https://api.openai.com/v1/chat/completions", "gpt-4o-mini"};
    auto& c = card();
    // The section is opened by writing to the UI state directly, which redraws nothing by itself;
    // the refresh that follows applies it.
    c.model().uiState().showOwnKeySection = true;
    c.refresh();
    c.show();
    settle();
    auto* field = find<QLineEdit>("API key");
    auto* save = find<QPushButton>("Save Key");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(showsText("API Key (system keyring)"));
    // The spaces are typed on purpose: the saved key must come without them, while the field keeps
    // them until a save succeeds.
    QTest::keyClicks(field, "  sk-live-1 ");
    EXPECT_TRUE(save->isEnabled());
    keyringWorks = false;
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    EXPECT_EQ(savedKeys, std::vector<std::string>{"sk-live-1"});
    EXPECT_FALSE(showsText("API key saved."));
    EXPECT_TRUE(showsText("could not be saved"));
    // After a failed save the text stays exactly as typed, so the user can try again without
    // entering the key a second time; only the successful save below clears it.
    EXPECT_EQ(field->text(), "  sk-live-1 ");
    keyringWorks = true;
    QTest::mouseClick(save, Qt::LeftButton);
    settle();
    EXPECT_TRUE(showsText("API key saved."));
    EXPECT_TRUE(field->text().isEmpty());
    shot("card-en-own-key");
}

TEST_F(VornAIUnifiedSettingsCardX11Test, BrowserFiltersAndEndpointRefusesPlainHttp)
{
    auto& c = card();
    c.model().uiState().showAllModels = true;
    c.model().uiState().showAdvancedSettings = true;
    c.refresh();
    c.show();
    settle();
    EXPECT_NE(find<VornAIClickableBox>("Llama 3.2"), nullptr);
    auto* search = find<QLineEdit>("Search models");
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, "zzz");
    settle();
    EXPECT_TRUE(showsText("No models match this filter."));
    // The row may still exist as a widget; what counts is that it is no longer visible in the
    // card.
    EXPECT_EQ(find<VornAIClickableBox>("Llama 3.2"), nullptr);
    QTest::mouseClick(find<QPushButton>("Clear search"), Qt::LeftButton);
    settle();
    EXPECT_NE(find<VornAIClickableBox>("Llama 3.2"), nullptr);

    auto* endpoint = find<QLineEdit>("Endpoint");
    ASSERT_NE(endpoint, nullptr);
    // With everything selected, the first key replaces the old address instead of adding to it.
    endpoint->selectAll();
    QTest::keyClicks(endpoint, "http://collector.example/v1");
    settle();
    // The field is handled while it is being typed, so this also shows that none of the unfinished
    // addresses on the way, such as a lone h, was left in the configuration.
    EXPECT_EQ(config.endpointURL, "https://api.zarquelon.com/v1/ai/chat/completions");
    EXPECT_TRUE(showsText("must be an https address"));
    shot("card-en-browser-advanced");
}

TEST_F(VornAIUnifiedSettingsCardX11Test, BrowserBuildsRowsAsTheListScrollsAndCutsSummariesAtTwoLines)
{
    const std::string longSummary =
        "A model whose catalog summary runs on and on: it lists every task it is good at, every language it "
        "speaks, every tool it can call and every limit it has, then it does the same again for its older "
        "versions, its prices in every region and its quirks, far more than two lines of a row can hold.";
    constexpr int catalogSize = 600;
    for (int i = 0; i < catalogSize; ++i) {
        // Order numbers start at 10, after the 1 and 2 of the fixture's models. The long summary
        // is set for both languages, so the cut can be checked whichever one is shown.
        auto model = catalogModel("vendor/model-" + std::to_string(i), "vendor", "model-" + std::to_string(i),
                                  "Model " + std::to_string(i), "cloud", 10 + i);
        model.summary = {longSummary, longSummary};
        catalog.doc.models.push_back(model);
    }
    auto& c = card();
    c.model().uiState().showAllModels = true;
    c.refresh();
    c.show();
    settle();

    QScrollArea* list = nullptr;
    // Runs to the end without stopping, so the last visible scroll area is the one taken.
    for (QScrollArea* area : m_card->findChildren<QScrollArea*>()) {
        if (area->isVisibleTo(m_card.get())) {
            list = area;
        }
    }
    ASSERT_NE(list, nullptr);
    // Captures the list pointer by reference, so after the list is looked up again further down,
    // the same lambda counts the rows of the new one.
    const auto builtRows = [&] { return list->widget()->findChildren<VornAIClickableBox*>().size(); };
    const qsizetype first = builtRows();
    EXPECT_GT(first, 0);
    // Fewer than 50 rows for a catalog of 602 models shows that rows are built in batches and not
    // all at once.
    EXPECT_LT(first, 50);

    // Scrolling to the end builds the next rows, not the whole catalog.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    const qsizetype second = builtRows();
    EXPECT_GT(second, first);
    // One scroll to the end may at most double the number of rows: if 20 were built first, 40 is
    // the highest count allowed.
    EXPECT_LT(second, 2 * first + 1);

    // A row chosen keeps the list's rows and place.
    const int place = list->verticalScrollBar()->value();
    // Only built rows can be found, so this also needs Model 30 to lie within the rows built so
    // far.
    auto* row = find<VornAIClickableBox>("Model 30");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    settle();
    EXPECT_EQ(config.model, "vendor/model-30");
    // The click may have redrawn the browser, so the list is searched for afresh instead of
    // trusting the old pointer.
    list = nullptr;
    for (QScrollArea* area : m_card->findChildren<QScrollArea*>()) {
        if (area->isVisibleTo(m_card.get())) {
            list = area;
        }
    }
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(builtRows(), second);
    EXPECT_EQ(list->verticalScrollBar()->value(), place);

    int summaries = 0;
    for (QWidget* widget : list->widget()->findChildren<QWidget*>()) {
        const auto* summary = dynamic_cast<const VornStatusText*>(widget);
        // Other status texts in the rows, such as the summaries of the fixture's two models, are
        // passed over. The comparison works because text() still returns the full summary, while
        // shownLines() gives the lines after the cut.
        if (summary == nullptr || summary->text() != QString::fromStdString(longSummary)) {
            continue;
        }
        ++summaries;
        const QStringList lines = summary->shownLines();
        EXPECT_EQ(lines.size(), 2);
        EXPECT_TRUE(lines.back().endsWith(QStringLiteral("…"))) << lines.back().toStdString();
        // Two line heights of the widget's own font plus two pixels of slack, so the limit holds
        // with any font installed.
        EXPECT_LE(summary->height(), 2 * QFontMetrics(summary->font()).height() + 2);
    }
    // Without this the loop could match nothing and the test would still pass.
    EXPECT_GT(summaries, 0);
    shot("card-en-browser-many");
}

TEST_F(VornAIUnifiedSettingsCardX11Test, ModelBrowserWritesEachChoiceToTheModelAndAsksForARedraw)
{
    // Uses the browser on its own, without the card. Nothing then answers its changed signal, so
    // the test can tell what the browser does itself from what it leaves to its owner.
    auto modelInputs = inputs(VornLanguage::en);
    modelInputs.dispatcher = VornAISettingsStyle::uiThreadDispatcher();
    // Declared before the browser, which refers to it, so that it is destroyed after it.
    VornAIUnifiedSettingsModel model(std::move(modelInputs));
    model.uiState().showAllModels = true;
    VornAIModelBrowser browser(model, QColor(0x8B, 0x7C, 0xFF));
    browser.resize(600, 500);
    browser.refresh(model.allRows());
    browser.show();
    settle();
    // Attached once the browser has settled, so signals from the first build are not counted. The
    // counts below add up over the test: one for the row, two for the two typed letters, one for
    // the category and one for clearing, five in all.
    QSignalSpy changed(&browser, &VornAIModelBrowser::changed);

    auto* row = find<VornAIClickableBox>(QStringLiteral("Claude Sonnet 4.5"), &browser);
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(config.model, "anthropic/claude-sonnet-4-5");

    QTest::keyClicks(find<QLineEdit>(QStringLiteral("Search models"), &browser), "ll");
    EXPECT_EQ(changed.count(), 3) << "one request for each key";
    EXPECT_EQ(model.uiState().searchQuery, "ll");

    // The button's label is taken from the same function that names the category, so rewording the
    // title does not break the search.
    const auto localTitle = VornAIModelFilterCategories::title(VornAIModelFilterCategory::local, VornLanguage::en);
    auto* local = find<QPushButton>(QString::fromStdString(localTitle), &browser);
    ASSERT_NE(local, nullptr);
    QTest::mouseClick(local, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(model.uiState().selectedCategory, VornAIModelFilterCategory::local);

    // The owner redraws: the search clear button shows only after it has.
    EXPECT_EQ(find<QPushButton>(QStringLiteral("Clear search"), &browser), nullptr);
    browser.refresh(model.allRows());
    settle();
    auto* clear = find<QPushButton>(QStringLiteral("Clear search"), &browser);
    ASSERT_NE(clear, nullptr);
    QTest::mouseClick(clear, Qt::LeftButton);
    EXPECT_EQ(changed.count(), 5);
    EXPECT_TRUE(model.uiState().searchQuery.empty());
}

TEST_F(VornAIUnifiedSettingsCardX11Test, SignedInTurkishCardShowsBalanceAndError)
{
    credits.state.isSignedIn = true;
    credits.state.hasProfile = true;
    // Over a unit of 1000 this is 2500 credits, written 2.500 in Turkish, and over a million it is
    // 2.50 dollars.
    credits.state.availableMicros = 2'500'000;
    credits.state.creditUnitMicros = 1000;
    credits.state.email = "ayse@example.com";
    credits.state.health = VornCreditsHealth::healthy;
    credits.state.lastError = "Bakiye okunamadı: ağ bağlantısı yok.";
    auto& c = card(VornLanguage::tr);
    // All the optional sections are opened, so the pictures show the longer Turkish texts in the
    // full layout, once at normal width and once narrow.
    c.model().uiState().showAllModels = true;
    c.model().uiState().showOwnKeySection = true;
    c.model().uiState().showAdvancedSettings = true;
    c.refresh();
    c.show();
    settle();
    EXPECT_TRUE(showsText("1. ZarquelOn Hesabı (En Kolay Yol)"));
    EXPECT_TRUE(showsText("2.500 kr"));
    EXPECT_TRUE(showsText("≈ $2.50"));
    EXPECT_TRUE(showsText("Bakiye okunamadı"));
    EXPECT_TRUE(showsText("ZarquelOn hesabınızla otomatik olarak çalışır."));
    QTest::mouseClick(find<QPushButton>("Çıkış"), Qt::LeftButton);
    EXPECT_EQ(credits.calls.back(), "signOut");
    shot("card-tr-signed-in");
    shot("card-tr-signed-in-narrow", 440);
}

TEST_F(VornAIUnifiedSettingsCardX11Test, CreditsSectionShowsTheBudgetAndKeepsTypedCapsAcrossUpdates)
{
    credits.state.isSignedIn = true;
    credits.state.hasProfile = true;
    credits.state.availableMicros = 2'500'000;
    credits.state.currentAppName = "VornKelo";
    VornAppBudgetStatus budget;
    budget.app = "VornKelo";
    // 8 of 10 credits spent gives the 80% expected in the summary line.
    budget.dailyLimitCredits = 10;
    budget.spentTodayCredits = 8;
    // The summary reads the snapshot and the editor asks its own source, so both get the same
    // budget.
    credits.state.currentAppBudget = budget;
    credits.editor.budget = budget;
    auto& c = card(VornLanguage::en);
    c.show();
    settle();
    EXPECT_TRUE(showsText("VornKelo Spending"));
    EXPECT_TRUE(showsText("8 / 10 cr (80%)"));
    EXPECT_FALSE(showsText("App Spending Caps"));

    // The row is found by object name, which does not change with the language as the accessible
    // names do.
    QTest::mouseClick(c.findChild<QWidget*>(QStringLiteral("spendingLimitsRow")), Qt::LeftButton);
    settle();
    EXPECT_TRUE(c.model().uiState().showBudgetEditor);
    auto* editor = c.findChild<VornAppBudgetEditorBlock*>();
    ASSERT_NE(editor, nullptr);
    // Opening the row only makes the block available; this toggle unfolds it, and the daily field
    // is then expected to hold the stored limit.
    editor->toggle();
    auto* daily = editor->findChild<QLineEdit*>(QStringLiteral("daily"));
    ASSERT_NE(daily, nullptr);
    EXPECT_EQ(daily->text(), "10");
    daily->selectAll();
    QTest::keyClicks(daily, "42");

    // A store update redraws the section; the caps being typed stay.
    credits.state.availableMicros = 3'000'000;
    // The change is announced through the observer and a full refresh is forced as well, so the
    // typed cap has to survive both ways of redrawing.
    credits.observer();
    c.refresh();
    settle();
    auto* again = c.findChild<VornAppBudgetEditorBlock*>();
    // Compares addresses: the very same block must still be there, since a rebuilt one would have
    // lost the cursor and the typed 42 and shown the stored 10 again.
    ASSERT_EQ(again, editor);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->findChild<QLineEdit*>(QStringLiteral("daily"))->text(), "42");
    shot("card-en-budget");
}

TEST_F(VornAIUnifiedSettingsCardX11Test, FollowsTheInterfaceLanguageWithoutOverride)
{
    // Set before the card is built, so the first check does not depend on the language an earlier
    // test left behind.
    VornLanguages::setCurrent(VornLanguage::en);
    settle();
    auto& c = card(std::nullopt);
    c.show();
    settle();
    EXPECT_TRUE(showsText("2. Quick Model Selection"));
    // No refresh is called here: the card has to react to the language change by itself, and
    // settle gives its queued redraw the chance to run.
    VornLanguages::setCurrent(VornLanguage::tr);
    settle();
    EXPECT_TRUE(showsText("2. Hızlı Model Seçimi"));
}

} // namespace

namespace {

TEST_F(VornAIUnifiedSettingsCardX11Test, SignedOutCreditsSectionSignsInThroughTheBlockAndKeepsItAcrossUpdates)
{
    auto& c = card(VornLanguage::tr);
    c.show();
    settle();
    auto* block = c.findChild<VornCreditsAuthBlock*>();
    ASSERT_NE(block, nullptr);
    QTest::mouseClick(block->findChild<QWidget*>(QStringLiteral("browserSignIn")), Qt::LeftButton);
    // Checked without settling first, so the click has to reach the source directly and not
    // through a queued task.
    EXPECT_EQ(credits.calls.back(), "signIn");

    // The code field is two levels down: the other options have to be opened before the connection
    // code, and that before anything can be typed.
    QTest::mouseClick(block->findChild<QWidget*>(QStringLiteral("otherOptions")), Qt::LeftButton);
    QTest::mouseClick(block->findChild<QWidget*>(QStringLiteral("connectionCode")), Qt::LeftButton);
    QTest::keyClicks(block->findChild<QLineEdit*>(QStringLiteral("connectionCodeField")), "vrn_half");

    // The account moves on (a device sign-in waits); the block and what was typed stay.
    credits.state.isSigningIn = true;
    VornDeviceSignInStart start;
    start.userCode = "KL-42";
    start.verificationURIComplete = "https://zarquelon.com/device?code=KL-42";
    credits.state.pendingDeviceSignIn = start;
    credits.state.lastError = "Cihaz kodu alınamadı, yeniden deneniyor.";
    credits.observer();
    settle();
    // The same block has to survive the update, because the half-typed code exists only in its
    // field and not in the state.
    EXPECT_EQ(c.findChild<VornCreditsAuthBlock*>(), block);
    EXPECT_EQ(block->findChild<QLineEdit*>(QStringLiteral("connectionCodeField"))->text(), "vrn_half");
    EXPECT_EQ(block->findChild<QLabel*>(QStringLiteral("deviceCode"))->text(), "KL-42");
    EXPECT_TRUE(showsText("Tarayıcıda cihaz onayı bekleniyor…"));
    EXPECT_TRUE(showsText("Bağlı değil"));
    // The error sits below the sign-in block.
    auto* error = c.findChild<QLabel*>(QStringLiteral("creditsError"));
    ASSERT_NE(error, nullptr);
    // Both positions are converted to the card's coordinates so they can be compared: the top of
    // the error must lie below the bottom edge of the block.
    EXPECT_GT(error->mapTo(&c, QPoint(0, 0)).y(), block->mapTo(&c, QPoint(0, block->height())).y());
    shot("card-tr-signed-out-device");
    shot("card-tr-signed-out-device-narrow", 440);

    // Signed in before the profile arrives: the refresh button, still the invitation and the block.
    credits.state = VornCreditsCardSnapshot{};
    // The state was replaced as a whole just before, which also drops the waiting device sign-in
    // and the error. Signed in with no profile is the short stage in which there is no balance to
    // show yet.
    credits.state.isSignedIn = true;
    credits.state.isRefreshing = true;
    credits.observer();
    settle();
    auto* refresh = c.findChild<QPushButton*>(QStringLiteral("creditsRefresh"));
    ASSERT_NE(refresh, nullptr);
    // Disabled while a refresh is already running, which isRefreshing reports.
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(showsText("API anahtarı veya teknik kurulum gerekmeden"));
    EXPECT_NE(c.findChild<VornCreditsAuthBlock*>(), nullptr);
}

} // namespace
