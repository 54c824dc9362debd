#include "KeloStudioViewModelFixture.h"
#include "SystemSources.h"

#include <gtest/gtest.h>

namespace {

class KeloStudioOpenFailureTest : public KeloStudioViewModelFixture {
protected:
    void SetUp() override
    {
        KeloStudioViewModelFixture::SetUp();
        makeModel();
        createVault();
        model->context().setToastMessage(std::nullopt);
    }
};

// Without a browser or a handler for the link, the user is told so in an error toast, not only on stderr.
TEST_F(KeloStudioOpenFailureTest, AFailedOpenShowsAnErrorToast)
{
    EXPECT_FALSE(model->settingsAndLinks().openWebURL("https://github.com/login"));
    ASSERT_TRUE(model->context().toastMessage().has_value());
    EXPECT_TRUE(model->context().toastIsError());

    model->context().setToastMessage(std::nullopt);
    VaultItem database = VaultItem::makeNew(VaultItemKind::database, "Analytics", SecretEnvironment::staging, *clock, systemRandom());
    database.database.edit().host = "127.0.0.1";
    database.database.edit().port = 5432;
    database.database.edit().name = "vorn_analytics";
    database.username = "postgres";
    model->settingsAndLinks().openInVornQuery(database);
    ASSERT_TRUE(model->context().toastMessage().has_value());
    EXPECT_TRUE(model->context().toastIsError());
}

} // namespace
