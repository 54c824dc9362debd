#include <string>
#include <vector>

#include <QFileDialog>
#include <gtest/gtest.h>

#include "VornQtTestSupport.h"

#include "vornkit/desktop/system/VornDesktopURLOpener.h"
#include "vornkit/desktop/system/VornQtFileDialogs.h"

namespace {

TEST(VornDesktopURLOpenerTest, HandsOnlyCheckedWebAddressesToTheBrowser)
{
    std::vector<QUrl> launched;
    VornDesktopURLOpener opener([&](const QUrl& url) {
        launched.push_back(url);
        return true;
    });
    EXPECT_TRUE(opener.open("https://example.org/a?b=c"));
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "vornkelo://x", "https://", "http://a b"})
        EXPECT_FALSE(opener.open(refused)) << refused;
    ASSERT_EQ(launched.size(), 1U);
    EXPECT_EQ(launched[0].toString(), "https://example.org/a?b=c");
}

TEST(VornDesktopURLOpenerTest, ReportsABrowserThatCouldNotOpen)
{
    VornDesktopURLOpener opener([](const QUrl&) { return false; });
    EXPECT_FALSE(opener.open("https://example.org"));
}

TEST(VornQtFileDialogsTest, BuildsTheNameFilterFromSafePatternsOnly)
{
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({}), "");
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({"*.vornvault"}), "Files (*.vornvault)");
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({"*.csv", "*.json"}), "Files (*.csv *.json)");
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({"*.a);;All (*", " ", "*.b"}), "Files (*.b)");
}

TEST(VornQtFileDialogsTest, SaveDialogShowsHiddenFilesOnlyWhenAsked)
{
    VornQtTestSupport::application();
    VornFileDialogs::SaveRequest request;
    request.title = "Export .env File";
    request.proposedName = ".env";
    request.nameFilters = {"*.env"};

    QFileDialog plain;
    VornQtFileDialogs::configureSaveDialog(plain, request);
    EXPECT_EQ(plain.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(plain.windowTitle(), "Export .env File");
    EXPECT_EQ(plain.nameFilters(), QStringList{"Files (*.env)"});
    EXPECT_FALSE(plain.filter().testFlag(QDir::Hidden));

    request.showsHiddenFiles = true;
    QFileDialog hidden;
    VornQtFileDialogs::configureSaveDialog(hidden, request);
    EXPECT_TRUE(hidden.filter().testFlag(QDir::Hidden));
    ASSERT_EQ(hidden.selectedFiles().size(), 1);
    EXPECT_TRUE(hidden.selectedFiles().front().endsWith("/.env")) << hidden.selectedFiles().front().toStdString();
}

} // namespace
