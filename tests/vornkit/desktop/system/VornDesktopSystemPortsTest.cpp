/*
 * Checks how links are handed to the desktop and how file dialogs are set up. The link opener is
 * tried first with a callback in place of the browser, then with a fake xdg-open script placed
 * first on PATH, which talks to the test through two files, one for the argument it got and one
 * for its exit code. Its answers arrive through the event loop, so those tests must keep
 * processing events. The save dialog tests set up real Qt dialogs and read which file they would
 * return, and the last one also runs a modal dialog to see what it leaves in Qt's shared settings
 * file.
 */
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

#include "HostileFileNames.h"
#include "ScopedEnvironmentVariable.h"
#include "VornQtTestSupport.h"
#include "VornTestEnvironment.h"

#include "vornkit/desktop/system/VornDesktopURLOpener.h"
#include "vornkit/desktop/system/VornQtFileDialogs.h"
#include "vornkit/files/VornPaths.h"

namespace {

TEST(VornDesktopURLOpenerTest, HandsOnlyCheckedWebAddressesToTheBrowser)
{
    // Collects what gets past the check. A refused address must not only return false but also
    // never arrive here, which the count of 1 below proves.
    std::vector<QUrl> launched;
    VornDesktopURLOpener opener([&](const QUrl& url) {
        launched.push_back(url);
        return true;
    });
    EXPECT_TRUE(opener.open("https://example.org/a?b=c"));
    // The first three have a scheme that is not a web one, the fourth has no host, and the last
    // has a space in its host.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "vornkelo://x", "https://", "http://a b"})
        EXPECT_FALSE(opener.open(refused)) << refused;
    ASSERT_EQ(launched.size(), 1U);
    EXPECT_EQ(launched[0].toString(), "https://example.org/a?b=c");
}

TEST(VornDesktopURLOpenerTest, ReportsABrowserThatCouldNotOpen)
{
    // The address itself is acceptable, so the false can only come from the launcher.
    VornDesktopURLOpener opener([](const QUrl&) { return false; });
    EXPECT_FALSE(opener.open("https://example.org"));
}

// A stand-in for xdg-open on PATH: it writes down its argument, then waits until the test writes the exit code it
// is to end with into "go" (a bounded wait: left waiting, it ends with 0 and the test sees success).
class FakeDesktopOpenerTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        VornQtTestSupport::application();
        const std::filesystem::path bin = makeFolder("bin");
        m_go = root() / "go";
        m_received = root() / "received";
        // The argument is appended as a line of its own, so a second start would show as a second
        // line. The wait is at most 200 rounds of 0.05 s, about ten seconds, which ends well
        // within the 30 seconds that waitForAnswer allows.
        VornTestFiles::writeText(bin / "xdg-open",
                                 "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + m_received.string() + "'\ni=0\n"
                                 "while [ ! -e '" + m_go.string() + "' ] && [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                 "[ -e '" + m_go.string() + "' ] || exit 0\nexit \"$(cat '" + m_go.string() + "')\"\n");
        ::chmod((bin / "xdg-open").c_str(), 0755);
        // The fake comes first so that it wins the lookup; the old PATH stays behind it because
        // the script itself needs sleep and cat.
        m_path = std::make_unique<ScopedEnvironmentVariable>(
            "PATH", (bin.string() + ":" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin")).c_str());
    }

    void TearDown() override
    {
        // PATH is put back before the base class tears down, in the reverse order of SetUp.
        m_path.reset();
        VornTempHomeTest::TearDown();
    }

    // Creating the file is what releases the waiting script, and the number in it becomes the
    // script's exit status.
    void finishWith(int exitCode) const { VornTestFiles::writeText(m_go, std::to_string(exitCode)); }

    // Empty when the script was never started, since the script creates the file itself.
    [[nodiscard]] std::string received() const
    {
        return std::filesystem::exists(m_received) ? VornTestFiles::readText(m_received) : std::string();
    }

    // Takes the optional by reference because the callback fills it while events are processed
    // here. After 30 seconds without an answer it returns an empty optional, which equals neither
    // true nor false, so a missing answer is not mistaken for a failure.
    static std::optional<bool> waitForAnswer(const std::optional<bool>& answer)
    {
        QElapsedTimer timer;
        timer.start();
        while (!answer && timer.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return answer;
    }

private:
    std::filesystem::path m_go;
    std::filesystem::path m_received;
    std::unique_ptr<ScopedEnvironmentVariable> m_path;
};

TEST_F(FakeDesktopOpenerTest, AnOpenerThatFailsIsReportedLaterWithoutBlockingTheCaller)
{
    struct Case {
        const char* name;
        int exitCode;
        bool opened;
    };
    for (const Case& c : {Case {"no method available", 3, false}, Case {"opened", 0, true}}) {
        SCOPED_TRACE(c.name);
        // Files of the round before would spoil this one: an old "go" would end the script at
        // once, and an old "received" would leave two lines instead of one.
        std::filesystem::remove(root() / "go");
        std::filesystem::remove(root() / "received");
        VornDesktopURLOpener opener;
        std::optional<bool> answer;
        // The callback writes into a local of this round, so the round has to wait for the answer
        // before it ends.
        opener.open("https://example.org/help?x=1", [&](bool opened) { answer = opened; });
        // The caller's thread went on while the opener still waits for its exit code.
        EXPECT_FALSE(answer.has_value());
        finishWith(c.exitCode);
        // Exit code 3 must arrive as false and 0 as true.
        EXPECT_EQ(waitForAnswer(answer), c.opened);
        EXPECT_EQ(received(), "https://example.org/help?x=1\n");
    }
}

TEST_F(FakeDesktopOpenerTest, AnyLinkGoesThroughTheSameOpenerAndARefusedSchemeNeverStartsIt)
{
    std::optional<bool> answer;
    // launch takes a scheme that is not a web one and passes it on unchanged, while open refuses
    // such schemes. The false below is the script's exit code 3, not a refusal, as the received
    // line shows.
    VornDesktopURLOpener::launch("vornquery://connect?host=db", [&](bool opened) { answer = opened; });
    finishWith(3);
    EXPECT_EQ(waitForAnswer(answer), false);
    EXPECT_EQ(received(), "vornquery://connect?host=db\n");

    answer.reset();
    VornDesktopURLOpener opener;
    opener.open("file:///etc/passwd", [&](bool opened) { answer = opened; });
    // No event loop runs in between: a refused address is answered before open returns. The
    // received text still holds only the line from the first link.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(received(), "vornquery://connect?host=db\n");
}

TEST_F(FakeDesktopOpenerTest, AnOpenerThatCannotStartIsAFailure)
{
    std::optional<bool> answer;
    // The last argument replaces xdg-open by a path where no program exists. The failure must
    // still come through the callback, so that a caller is not left waiting.
    VornDesktopURLOpener::launch("https://example.org", [&](bool opened) { answer = opened; },
                                 root() / "no-such-opener");
    EXPECT_EQ(waitForAnswer(answer), false);
}

TEST(VornQtFileDialogsTest, BuildsTheNameFilterFromSafePatternsOnly)
{
    // No patterns give an empty text, not a "Files ()" entry that matches nothing.
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({}), "");
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({"*.vornvault"}), "Files (*.vornvault)");
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({"*.csv", "*.json"}), "Files (*.csv *.json)");
    // In Qt's filter text parentheses enclose the patterns and ";;" starts another filter, so the
    // first pattern would add an "All" filter of its own. It is dropped whole, as is the blank
    // one, and only "*.b" is left.
    EXPECT_EQ(VornQtFileDialogs::nameFilterText({"*.a);;All (*", " ", "*.b"}), "Files (*.b)");
}

TEST(VornQtFileDialogsTest, SaveDialogShowsHiddenFilesOnlyWhenAsked)
{
    VornQtTestSupport::application();
    VornFileDialogs::SaveRequest request;
    request.title = "Export .env File";
    request.proposedName = ".env";
    request.nameFilters = {"*.env"};

    // Left unshown: configureSaveDialog alone decides everything that is checked here.
    QFileDialog plain;
    VornQtFileDialogs::configureSaveDialog(plain, request);
    EXPECT_EQ(plain.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(plain.windowTitle(), "Export .env File");
    EXPECT_EQ(plain.nameFilters(), QStringList{"Files (*.env)"});
    EXPECT_FALSE(plain.filter().testFlag(QDir::Hidden));

    // Nothing else in the request changes, and a new dialog is used, so the filter difference
    // comes from this flag alone.
    request.showsHiddenFiles = true;
    QFileDialog hidden;
    VornQtFileDialogs::configureSaveDialog(hidden, request);
    EXPECT_TRUE(hidden.filter().testFlag(QDir::Hidden));
    // The leading dot of the proposed name has to survive, hidden files shown or not being a
    // separate matter.
    ASSERT_EQ(hidden.selectedFiles().size(), 1);
    EXPECT_TRUE(hidden.selectedFiles().front().endsWith("/.env")) << hidden.selectedFiles().front().toStdString();
}

class VornQtSaveDialogNameTest : public VornTempHomeTest {};

// What Return in a save dialog would write to: its first selected file.
std::string answerOf(const QFileDialog& dialog)
{
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? std::string() : chosen.front().toStdString();
}

// Sets up a new dialog for each request, so no folder or selection carries over from one request
// to the next.
std::string answerOf(const VornFileDialogs::SaveRequest& request)
{
    QFileDialog dialog;
    VornQtFileDialogs::configureSaveDialog(dialog, request);
    return answerOf(dialog);
}

TEST_F(VornQtSaveDialogNameTest, AProposedNameNeverChoosesTheFolder)
{
    VornQtTestSupport::application();
    const std::filesystem::path home = VornPaths::homeDirectory();
    // A name that led into this folder would find it there, so a pass cannot be owed to the folder
    // missing.
    std::filesystem::create_directories(home / ".config" / "autostart");
    for (const HostileFileName& name : hostileFileNames()) {
        SCOPED_TRACE(name.label);
        VornFileDialogs::SaveRequest request;
        request.proposedName = name.stored;
        QFileDialog dialog;
        VornQtFileDialogs::configureSaveDialog(dialog, request);
        // With no folder in the request the dialog stands in the home folder, whatever path the
        // proposed name tries to bring along.
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), home.string());
        // The port proposes nothing where only the caller knows a fallback; the dialog then stands in its folder.
        const bool nothingLeft = name.plain == "attachment" && name.stored != "attachment";
        // A plain name of "attachment" counts as the fallback unless the file was really stored
        // under that name. For the fallback the dialog's answer is the home folder itself; a file
        // truly called "attachment" gives home/attachment.
        EXPECT_EQ(answerOf(dialog), nothingLeft ? home.string() : (home / name.plain).string());
    }
}

TEST_F(VornQtSaveDialogNameTest, OpensInTheFolderTheRequestNamesAndReadsNoQuotesOrHomes)
{
    VornQtTestSupport::application();
    const std::filesystem::path home = VornPaths::homeDirectory();
    const std::filesystem::path folder = makeFolder("vaults");
    VornFileDialogs::SaveRequest request;
    request.folder = folder;
    request.proposedName = "work.vornvault";
    EXPECT_EQ(answerOf(request), (folder / "work.vornvault").string());

    // Quotes make the dialog read a list of names, each of which may name a home folder ("~root").
    request.folder.clear();
    // The double quotes turn into single ones, so the text stays one file name in the home folder
    // instead of becoming a list with entries for "~root" and "~".
    request.proposedName = "a\"~root\" \"~\"b.txt";
    EXPECT_EQ(answerOf(request), (home / "a'~root' '~'b.txt").string());
    // Read as a quoted list this would be the home folder itself; it has to become a file named
    // '~' inside it.
    request.proposedName = "\"~\"";
    EXPECT_EQ(answerOf(request), (home / "'~'").string());
}

// An export through the port leaves no trace of its folder in Qt's settings file that every Qt program shares:
// none is made when there was none, and one that was there keeps exactly what it held, another program's history
// included.
TEST_F(VornQtSaveDialogNameTest, ASaveThroughThePortKeepsNoFolderHistory)
{
    VornQtTestSupport::application();
    // Qt fixed its user settings folder when it first read one; this test's own home takes its place.
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, QString::fromStdString(configHome().string()));
    const QString conf = VornQtFileDialogs::KeepNoFolderHistory::settingsFile();
    // The steps below delete and rewrite this file, so the test stops here unless it lies in the
    // test's own configuration folder.
    ASSERT_EQ(conf.toStdString(), (configHome() / "QtProject.conf").string());
    const std::filesystem::path folder = makeFolder("plain exports");
    // chooseSaveLocation does not return until the dialog closes, so the timer that answers it has
    // to be queued first; it fires inside the dialog's own event loop.
    const auto saveThroughTheDialog = [&](const std::string& name) {
        // The dialog is answered as a user would: the proposed name in the export folder, then Save.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            // accept is protected in QFileDialog, so it is called by name through the meta object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        VornFileDialogs::SaveRequest request;
        request.folder = folder;
        request.proposedName = name;
        VornQtFileDialogs dialogs;
        return dialogs.chooseSaveLocation(request);
    };
    // Searches the raw file, so the folder is found under whatever key it might be stored. Its
    // space may be written as it is or as %20, since Qt keeps these places as URLs. A file that
    // cannot be opened counts as no mention.
    const auto mentionsTheFolder = [&] {
        QFile file(conf);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = file.readAll();
        return text.contains("plain exports") || text.contains("plain%20exports");
    };

    // With no settings file before: none after.
    QFile::remove(conf);
    EXPECT_EQ(saveThroughTheDialog("vault-export.csv"), folder / "vault-export.csv");
    EXPECT_FALSE(QFileInfo::exists(conf));

    // A file another program wrote keeps its own history and last folder, and gains nothing of ours.
    std::filesystem::create_directories(std::filesystem::path(conf.toStdString()).parent_path());
    {
        // The inner scope matters: QSettings writes its pending values when it is destroyed, so
        // the file is on disk before the dialog runs.
        QSettings other(conf, QSettings::IniFormat);
        other.setValue(QStringLiteral("FileDialog/history"), QStringList{QStringLiteral("file:///home/else/photos")});
        other.setValue(QStringLiteral("FileDialog/lastVisited"), QStringLiteral("file:///home/else/photos"));
        other.setValue(QStringLiteral("Other/key"), 7);
    }
    EXPECT_EQ(saveThroughTheDialog("vault-export.json"), folder / "vault-export.json");
    EXPECT_FALSE(mentionsTheFolder());
    QSettings after(conf, QSettings::IniFormat);
    EXPECT_EQ(after.value(QStringLiteral("FileDialog/history")).toStringList(),
              QStringList{QStringLiteral("file:///home/else/photos")});
    EXPECT_EQ(after.value(QStringLiteral("FileDialog/lastVisited")).toString(),
              QStringLiteral("file:///home/else/photos"));
    // A key that has nothing to do with file dialogs has to survive too, so putting back only the
    // dialog's own keys would not be enough if the rest were lost.
    EXPECT_EQ(after.value(QStringLiteral("Other/key")).toInt(), 7);
    QFile::remove(conf);
}

} // namespace
