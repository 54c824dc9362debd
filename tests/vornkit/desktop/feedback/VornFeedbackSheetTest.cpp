/*
 * Exercises the whole feedback sheet through its widgets and its state, with the clipboard, file
 * panel, browser and HTTP client replaced by fixture members. A test sets those members, acts on
 * the sheet or its screenshots card, and compares state() with what the widgets show. A submission
 * ends later than submitFeedback returns, so the tests wait for isSubmitting to drop before they
 * look at the outcome. The sheet holds lambdas that point back at the fixture, so it has to stay
 * local to the test body.
 */
#include "vornkit/desktop/feedback/VornFeedbackSheet.h"
#include "vornkit/desktop/feedback/VornFeedbackScreenshotsCard.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "ScopedEnvironmentVariable.h"
#include "VornTestEnvironment.h"
#include "vornkit/net/VornURL.h"

namespace {

namespace fs = std::filesystem;

class VornFeedbackSheetTest : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        feedbackTestApplication();
        files = makeFolder("files");
    }

    // A sheet whose clipboard, file panel, browser and server are the test's.
    std::unique_ptr<VornFeedbackSheet> makeSheet(VornLanguage language = VornLanguage::en, bool closable = true)
    {
        // The lambdas capture the fixture and look at its members when they are called. A test can
        // therefore change pasteboard, chosenFiles or http.reply after the sheet has been made.
        VornFeedbackSheet::Services services;
        // The service's own submit runs here and only the HTTP client is scripted, so form
        // validation and reply handling are covered by these tests too.
        services.submit = [this](const VornFeedbackSubmission& submission) {
            return VornFeedbackService::submit(submission, http);
        };
        services.readPasteboard = [this] {
            ++pasteboardReads;
            return pasteboard;
        };
        services.chooseImageFiles = [this] { return chosenFiles; };
        services.opener = &opener;
        std::function<void()> onClose;
        // An empty function stands for a sheet that cannot be closed; the close and Done buttons
        // then do not exist.
        if (closable) {
            onClose = [this] { ++closes; };
        }
        return std::make_unique<VornFeedbackSheet>("VornKelo", VornAppVersion {"1.2.0", "120"}, VornProductPalette::deepEmerald,
                                                   language, std::string("https://fb.example"), onClose, nullptr,
                                                   services);
    }

    // The content is filler rather than image data. The card takes it all the same, because it
    // goes by size and extension; tests only need the exact byte count.
    fs::path writeFile(const std::string& name, std::size_t bytes)
    {
        const fs::path path = files / name;
        VornTestFiles::writeText(path, std::string(bytes, 'p'));
        return path;
    }

    static VornFeedbackScreenshot shot(std::size_t bytes)
    {
        return {VornUUID::random(), "clip.png", "image/png", std::string(bytes, 'x')};
    }

    static void fill(VornFeedbackSheet& sheet)
    {
        // The spaces around the address stay in the state as typed, and the submission still goes
        // through. The line edits receive key events as from a user, while the editor's text is
        // replaced in one call.
        QTest::keyClicks(sheet.emailField(), " ada@example.org ");
        QTest::keyClicks(sheet.nameField(), "Ada");
        QTest::keyClicks(sheet.subjectField(), "Lock screen");
        sheet.detailsEditor()->setPlainText("The window froze after locking.");
    }

    // Waits in slices of 10 ms, at most 500 of them, so about 5 seconds. qWait keeps the event
    // loop running, which lets the sheet finish its work meanwhile. The assertion returns from
    // this helper only: after a timeout the test is marked as failed, but the statements behind
    // the call still run.
    static void waitWhileSubmitting(const VornFeedbackSheet& sheet)
    {
        for (int i = 0; i < 500 && sheet.state().isSubmitting; ++i) {
            QTest::qWait(10);
        }
        ASSERT_FALSE(sheet.state().isSubmitting);
    }

    fs::path files;
    ScriptedHttpClient http;
    RecordingURLOpener opener;
    // No value means that the clipboard holds no image.
    std::optional<VornFeedbackScreenshot> pasteboard;
    int pasteboardReads = 0;
    // No value stands for a cancelled file panel.
    std::optional<std::vector<fs::path>> chosenFiles;
    int closes = 0;
    ScopedEnvironmentVariable noEnvironmentBase {"ZARQUELON_FEEDBACK_BASE_URL", nullptr};
};

TEST_F(VornFeedbackSheetTest, NewSheetStartsWithFeatureSelectedAndAnEmptyForm)
{
    const auto sheet = makeSheet();
    // A child widget counts as visible only when its ancestors are shown. Without this call the
    // isVisible checks below would pass whatever the sheet did.
    sheet->show();
    EXPECT_EQ(sheet->state().kind, VornFeedbackKind::feature);
    EXPECT_TRUE(sheet->kindButton(VornFeedbackKind::feature)->isChecked());
    EXPECT_FALSE(sheet->kindButton(VornFeedbackKind::bug)->isChecked());
    EXPECT_TRUE(sheet->emailField()->text().isEmpty());
    EXPECT_TRUE(sheet->detailsEditor()->toPlainText().isEmpty());
    EXPECT_FALSE(sheet->screenshotsCard()->hintLabel()->isVisible());
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    EXPECT_TRUE(sheet->screenshotsCard()->tiles().empty());
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->sendButton()->text(), "Send Feedback");
    EXPECT_GE(sheet->minimumWidth(), 560);
    EXPECT_GE(sheet->minimumHeight(), 540);
    EXPECT_EQ(sheet->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(makeSheet(VornLanguage::ar)->layoutDirection(), Qt::RightToLeft);

    // The kinds exclude each other: choosing one has to uncheck the one selected before, and the
    // state follows the click at once.
    sheet->kindButton(VornFeedbackKind::general)->click();
    EXPECT_EQ(sheet->state().kind, VornFeedbackKind::general);
    EXPECT_FALSE(sheet->kindButton(VornFeedbackKind::feature)->isChecked());
}

TEST_F(VornFeedbackSheetTest, CloseButtonEscapeAndDoneExistOnlyWithOnClose)
{
    const auto bare = makeSheet(VornLanguage::en, false);
    EXPECT_EQ(bare->closeButton(), nullptr);
    fill(*bare);
    bare->submitFeedback();
    waitWhileSubmitting(*bare);
    // The receipt must be there first; without it a missing Done button would prove nothing about
    // onClose.
    ASSERT_TRUE(bare->state().receipt);
    EXPECT_EQ(bare->doneButton(), nullptr);

    const auto sheet = makeSheet();
    sheet->show();
    ASSERT_NE(sheet->closeButton(), nullptr);
    sheet->closeButton()->click();
    EXPECT_EQ(closes, 1);
    // A widget gets the keyboard focus only while its window is active, so the sheet is activated
    // and waited for before the email field is focused.
    sheet->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
    sheet->emailField()->setFocus();
    // Escape goes to a text field on purpose: it has to close the sheet even while the user is
    // typing.
    QTest::keyClick(sheet->emailField(), Qt::Key_Escape);
    EXPECT_EQ(closes, 2);
    fill(*sheet);
    sheet->submitFeedback();
    waitWhileSubmitting(*sheet);
    // The Done button belongs to the receipt, so it is looked for only after a submission has been
    // accepted.
    ASSERT_NE(sheet->doneButton(), nullptr);
    sheet->doneButton()->click();
    EXPECT_EQ(closes, 3);
}

TEST_F(VornFeedbackSheetTest, SendingAnEmptyFormShowsTheServicesEmailErrorAndSendsNothing)
{
    const auto sheet = makeSheet();
    sheet->show();
    sheet->submitFeedback();
    // The checks up to the wait see the sheet while it is still sending. This works because
    // submitFeedback returns before the result is applied, even when the form is refused without
    // any request.
    EXPECT_TRUE(sheet->state().isSubmitting);
    EXPECT_FALSE(sheet->sendButton()->isEnabled());
    // Only the end of the text is compared, which leaves room for something in front of the word.
    EXPECT_TRUE(sheet->sendButton()->text().endsWith("Sending…"));
    EXPECT_TRUE(sheet->openInBrowserButton()->isEnabled());
    waitWhileSubmitting(*sheet);
    EXPECT_EQ(sheet->state().errorMessage, "Please enter a valid email address.");
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(sheet->errorLabel()->text(), "Please enter a valid email address.");
    EXPECT_TRUE(sheet->sendButton()->isEnabled());
    EXPECT_EQ(sheet->sendButton()->text(), "Send Feedback");
    // The service refuses the address before it uses the client, so no request may have been
    // recorded.
    EXPECT_TRUE(http.requests.empty());
}

TEST_F(VornFeedbackSheetTest, RejectionShowsTheServersTextAsPlainTextAndKeepsTheForm)
{
    // The markup in the message has to reach the user literally. A QLabel left on its automatic
    // format would recognise the tags and show bold text, which is why the format is checked as
    // well as the text.
    http.reply = {400, {}, R"({"message":"<b>Rate limited</b>"})"};
    const auto sheet = makeSheet();
    sheet->show();
    fill(*sheet);
    sheet->submitFeedback();
    waitWhileSubmitting(*sheet);
    EXPECT_EQ(sheet->errorLabel()->text(), "<b>Rate limited</b>");
    EXPECT_EQ(sheet->errorLabel()->textFormat(), Qt::PlainText);
    // A refused submission must not cost the user what they typed.
    EXPECT_EQ(sheet->state().subject, "Lock screen");
    EXPECT_FALSE(sheet->state().receipt);
}

TEST_F(VornFeedbackSheetTest, PastingObeysTheLimitsAndTheHints)
{
    const auto sheet = makeSheet();
    sheet->show();
    sheet->screenshotsCard()->pasteFromClipboard();
    EXPECT_EQ(sheet->state().statusHint,
              "No image found on the clipboard right now. Take a screenshot first, then click Paste.");
    EXPECT_FALSE(sheet->state().errorMessage);

    // One byte above the limit: the paste is refused, the error is set and the list stays empty.
    pasteboard = shot(VornFeedbackService::maxScreenshotBytes + 1);
    sheet->screenshotsCard()->pasteFromClipboard();
    EXPECT_EQ(sheet->state().errorMessage, "Each screenshot must be smaller than 5 MB.");
    EXPECT_TRUE(sheet->state().screenshots.empty());
    EXPECT_TRUE(sheet->errorLabel()->isVisible());

    pasteboard.reset();
    sheet->screenshotsCard()->pasteFromClipboard(); // no image: the hint, and the earlier error is gone
    EXPECT_FALSE(sheet->state().errorMessage);
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    EXPECT_TRUE(sheet->screenshotsCard()->hintLabel()->isVisible());

    // Exactly the limit is accepted, so the bound is inclusive. The same screenshot value is
    // offered five times, and a repeat is not treated as a duplicate.
    pasteboard = shot(VornFeedbackService::maxScreenshotBytes);
    for (int i = 0; i < 5; ++i) {
        sheet->screenshotsCard()->pasteFromClipboard();
    }
    EXPECT_EQ(sheet->state().screenshots.size(), 5U);
    EXPECT_EQ(sheet->state().statusHint, "Screenshot pasted from clipboard.");
    EXPECT_EQ(sheet->screenshotsCard()->tiles().size(), 5U);
    // The count is remembered rather than compared with a fixed number, so the check does not
    // depend on how many reads the earlier pastes made.
    const int reads = pasteboardReads;
    sheet->screenshotsCard()->pasteFromClipboard();
    EXPECT_EQ(pasteboardReads, reads); // the clipboard is not read once the list is full
    EXPECT_EQ(sheet->state().errorMessage, "You can attach up to 5 screenshots.");
    EXPECT_EQ(sheet->state().screenshots.size(), 5U);
}

TEST_F(VornFeedbackSheetTest, ChosenFilesAreLabelledByExtensionAndStopAtTheLimit)
{
    struct Case {
        const char* file;
        const char* mime;
    };
    // The function takes a file name, not a bare extension, and ignores letter case. An unlisted
    // extension and a missing one both fall back to PNG: f.jpe and noext give image/png.
    for (const Case& c : {Case {"a.JPG", "image/jpeg"}, Case {"b.jpeg", "image/jpeg"}, Case {"c.WebP", "image/webp"},
                          Case {"d.gif", "image/gif"}, Case {"e.png", "image/png"}, Case {"f.jpe", "image/png"},
                          Case {"noext", "image/png"}}) {
        EXPECT_EQ(VornFeedbackScreenshotsCard::mimeTypeForExtension(c.file), c.mime) << c.file;
    }

    const auto sheet = makeSheet();
    std::vector<fs::path> seven;
    // Makes shot0.png to shot6.png, seven files for five places. The one at index 4, shot4.png, is
    // the last that fits, and the two left over cause the limit error.
    for (int i = 0; i < 7; ++i) {
        seven.push_back(writeFile("shot" + std::to_string(i) + ".png", 10));
    }
    chosenFiles = seven;
    sheet->screenshotsCard()->pickScreenshotsFromDisk();
    ASSERT_EQ(sheet->state().screenshots.size(), 5U);
    EXPECT_EQ(sheet->state().screenshots[4].filename, "shot4.png");
    EXPECT_EQ(sheet->state().errorMessage, "You can attach up to 5 screenshots.");

    chosenFiles.reset(); // cancelled: the error is cleared, nothing else changes
    sheet->screenshotsCard()->pickScreenshotsFromDisk();
    EXPECT_FALSE(sheet->state().errorMessage);
    EXPECT_EQ(sheet->state().screenshots.size(), 5U);
}

TEST_F(VornFeedbackSheetTest, TooLargeFilesAreRefusedUnreadableAndEmptyOnesSkippedSilently)
{
    const auto sheet = makeSheet();
    // The unusable paths come before the good ones, so a loop that stopped at the first bad entry
    // would lose ok.JPEG and ok2.webp. The path "files" is the folder itself: it exists but cannot
    // be read as a file.
    chosenFiles = std::vector<fs::path> {writeFile("big.png", VornFeedbackService::maxScreenshotBytes + 1),
                                         writeFile("empty.gif", 0), files / "missing.png", files,
                                         writeFile("ok.JPEG", VornFeedbackService::maxScreenshotBytes),
                                         writeFile("ok2.webp", 3)};
    sheet->screenshotsCard()->pickScreenshotsFromDisk();
    ASSERT_EQ(sheet->state().screenshots.size(), 2U);
    // ok.JPEG is exactly at the limit and moves up to index 0, because skipped entries leave no
    // gap.
    EXPECT_EQ(sheet->state().screenshots[0].filename, "ok.JPEG");
    EXPECT_EQ(sheet->state().screenshots[0].mimeType, "image/jpeg");
    EXPECT_EQ(sheet->state().screenshots[0].data.size(), VornFeedbackService::maxScreenshotBytes);
    EXPECT_EQ(sheet->state().screenshots[1].mimeType, "image/webp");
    // The error from big.png has to survive the two files accepted after it; the empty, missing
    // and folder entries add no message of their own.
    EXPECT_EQ(sheet->state().errorMessage, "Each screenshot must be smaller than 5 MB.");
}

TEST_F(VornFeedbackSheetTest, ChoosingThreeWithFourPresentAddsOneAndRemovingKeepsTheOrder)
{
    const auto sheet = makeSheet();
    chosenFiles = std::vector<fs::path> {writeFile("1.png", 1), writeFile("2.png", 2), writeFile("3.png", 3),
                                         writeFile("4.png", 4)};
    sheet->screenshotsCard()->pickScreenshotsFromDisk();
    // Four are present, so one place is free: 5.png takes it, while 6.png and 7.png are dropped
    // and the limit error is set. The choice is cut off at the limit, not refused as a whole.
    chosenFiles = std::vector<fs::path> {writeFile("5.png", 5), writeFile("6.png", 6), writeFile("7.png", 7)};
    sheet->screenshotsCard()->pickScreenshotsFromDisk();
    ASSERT_EQ(sheet->state().screenshots.size(), 5U);
    EXPECT_EQ(sheet->state().screenshots[4].filename, "5.png");
    EXPECT_TRUE(sheet->state().errorMessage);

    // Index 1 is 2.png. Removal goes by id, and the remaining four must close up without changing
    // their order.
    sheet->screenshotsCard()->removeScreenshot(sheet->state().screenshots[1].id);
    std::vector<std::string> names;
    for (const auto& s : sheet->state().screenshots) {
        names.push_back(s.filename);
    }
    EXPECT_EQ(names, (std::vector<std::string> {"1.png", "3.png", "4.png", "5.png"}));
    EXPECT_EQ(sheet->screenshotsCard()->tiles().size(), 4U);
    EXPECT_TRUE(sheet->state().errorMessage); // a removal does not clear the error
}

TEST_F(VornFeedbackSheetTest, AcceptedSubmissionShowsTheReceiptAndSendAnotherKeepsWhoAndWhat)
{
    const auto sheet = makeSheet();
    sheet->show();
    fill(*sheet);
    sheet->kindButton(VornFeedbackKind::bug)->click();
    chosenFiles = std::vector<fs::path> {writeFile("1.png", 1)};
    sheet->screenshotsCard()->pickScreenshotsFromDisk();
    sheet->submitFeedback();
    waitWhileSubmitting(*sheet);
    ASSERT_EQ(http.requests.size(), 1U);
    // The search text is a raw piece of the multipart body: the end of the part's header, an empty
    // line, the value, then the line break before the next boundary.
    EXPECT_NE(http.requests[0].body.find("name=\"subject\"\r\n\r\nLock screen\r\n"), std::string::npos);
    EXPECT_NE(http.requests[0].body.find("filename=\"1.png\""), std::string::npos);

    ASSERT_TRUE(sheet->state().receipt);
    ASSERT_NE(sheet->receiptCard(), nullptr);
    EXPECT_FALSE(sheet->composerForm()->isVisible());
    // findChild looks the labels up by object name and gives null when there is none. Renaming a
    // label in the sheet would therefore make the text() calls here dereference null. The message
    // and the reference come from the scripted client's default reply, as this test has not set
    // one yet.
    EXPECT_EQ(sheet->receiptCard()->findChild<QLabel*>("receiptMessage")->text(), "Received");
    EXPECT_EQ(sheet->receiptCard()->findChild<QLabel*>("receiptReference")->text(), "Reference: FB-42");
    EXPECT_EQ(sheet->receiptCard()->findChild<QLabel*>("receiptAttachments"), nullptr); // a count of 0 is not shown

    sheet->sendAnotherButton()->click();
    EXPECT_FALSE(sheet->state().receipt);
    EXPECT_TRUE(sheet->composerForm()->isVisible());
    EXPECT_EQ(sheet->state().kind, VornFeedbackKind::bug);
    EXPECT_EQ(sheet->state().email, " ada@example.org ");
    EXPECT_EQ(sheet->state().senderName, "Ada");
    // What described the old report is gone, while the kind and the sender stay. The subject is
    // checked in the state and in its field, since both have to be emptied.
    EXPECT_TRUE(sheet->state().subject.empty());
    EXPECT_TRUE(sheet->subjectField()->text().isEmpty());
    EXPECT_TRUE(sheet->state().message.empty());
    EXPECT_TRUE(sheet->state().screenshots.empty());

    // Only the body changes, so the status stays as it was. This reply has no message, which makes
    // the sheet fall back to its own thank-you text. The count of 2 comes from the reply and not
    // from the form, which holds no screenshots at this point.
    http.reply.body = R"({"reference_code":"FB-43","attachments_count":2})";
    fill(*sheet);
    sheet->submitFeedback();
    waitWhileSubmitting(*sheet);
    EXPECT_EQ(sheet->receiptCard()->findChild<QLabel*>("receiptAttachments")->text(), "📷 2");
    EXPECT_EQ(sheet->receiptCard()->findChild<QLabel*>("receiptMessage")->text(),
              "Thank you! Your feedback has been received.");
}

TEST_F(VornFeedbackSheetTest, OpenInBrowserUsesTheSelectedKindAndLeavesTheFormAlone)
{
    const auto sheet = makeSheet(VornLanguage::tr);
    fill(*sheet);
    sheet->kindButton(VornFeedbackKind::newApp)->click();
    sheet->openInBrowserButton()->click();
    ASSERT_EQ(opener.opened.size(), 1U);
    const auto page = VornURL::parse(opener.opened[0]);
    // The host comes from the base address passed in makeSheet, and the path carries both the
    // language and the translated page name.
    EXPECT_EQ(page->host, "fb.example");
    EXPECT_EQ(page->path, "/tr/geri-bildirim");
    EXPECT_EQ(page->firstQueryValue("type"), "new_app");
    // The form is filled in before the click, so this shows that the typed address is not put into
    // the page's URL.
    EXPECT_FALSE(page->hasQueryItem("email"));
    EXPECT_EQ(sheet->state().subject, "Lock screen");
    EXPECT_EQ(sheet->sendButton()->text(), "Geri Bildirimi Gönder");
}

} // namespace
