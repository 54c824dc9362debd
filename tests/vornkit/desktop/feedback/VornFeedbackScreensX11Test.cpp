// The feedback sheet and the version and logs page drawn on a real X server at their smallest sizes: no
// control of the footers and toolbars is cut or squeezed across. With VORN_SHOT_DIR set, each screen is also saved
// as a PNG there for a person to look at.
#include <QApplication>
#include <QBuffer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "FeedbackTestSupport.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "vornkit/desktop/feedback/VornFeedbackScreenshotsCard.h"
#include "vornkit/desktop/feedback/VornFeedbackSheet.h"
#include "vornkit/desktop/version/VornVersionAndLogsView.h"
#include "vornkit/desktop/version/VornVersionBadgeButton.h"
// The log sink has a member function named emit, which Qt's keyword macro of that name would erase.
#undef emit
#include "vornkit/logging/VornAppLogger.h"

namespace {

const VornProductPalette accent = VornProductPalette::deepEmerald;

// Unlike the shared test application, this one leaves QT_QPA_PLATFORM alone, so the platform comes
// from the environment. The arguments are static because QApplication keeps referring to them, and
// the object is never deleted.
QApplication& x11Application()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_feedback_x11";
    static char* argv[] = {name, nullptr};
    static QApplication* const app = new QApplication(argc, argv);
    return *app;
}

void save(QWidget& widget, const std::string& name)
{
    // Runs the event loop for a moment so that a preceding show or resize is laid out. The checks
    // that follow a call to save depend on this wait, even when no folder is set and nothing is
    // written.
    QTest::qWait(50);
    if (const char* folder = std::getenv("VORN_SHOT_DIR")) {
        widget.grab().save(QString::fromStdString(std::string(folder) + "/" + name + ".png"));
    }
}

void expectInside(const QWidget& window, const QPushButton* control)
{
    // A failed ASSERT leaves only this helper; the calling test carries on with its next check.
    ASSERT_NE(control, nullptr);
    // The pages scroll vertically; across, nothing may be cut.
    const QRect box(control->mapTo(&window, QPoint(0, 0)), control->size());
    EXPECT_GE(box.left(), 0) << control->text().toStdString();
    // QRect::right() is left + width - 1, so in a window 500 wide the last column that fits is
    // 499.
    EXPECT_LE(box.right(), window.width() - 1) << control->text().toStdString();
    // A control narrower than its size hint has been squeezed by the layout, even if it lies
    // inside the window.
    EXPECT_GE(control->width(), control->sizeHint().width()) << control->text().toStdString();
}

class VornFeedbackScreensX11Test : public VornTempHomeTest {
protected:
    void SetUp() override
    {
        VornTempHomeTest::SetUp();
        x11Application();
    }
};

TEST_F(VornFeedbackScreensX11Test, FeedbackSheetFitsItsSmallestSizeInBothLanguages)
{
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const std::string code(rawValue(language));
        VornFeedbackSheetServices services;
        // Answers with a fixed receipt, so no request is sent. The attachment count of 2 matches
        // the two pastes below, and the markup in the message shows up in the saved receipt
        // screen.
        services.submit = [](const VornFeedbackSubmission&) {
            return VornFeedbackReceipt {"FB-2026-0042", 2, "We read every note. <b>Thanks!</b>"};
        };
        // Builds a real PNG in memory with a fresh random id on each call, so pasting twice gives
        // two separate screenshots.
        services.readPasteboard = [] {
            QImage image(640, 400, QImage::Format_ARGB32);
            image.fill(QColor(40, 120, 200));
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return std::optional<VornFeedbackScreenshot>(
                VornFeedbackScreenshot {VornUUID::random(), "clip.png", "image/png", bytes.toStdString()});
        };
        // Declared before the sheet, which is given a pointer to it, so it is destroyed after the
        // sheet.
        RecordingURLOpener opener;
        services.opener = &opener;
        VornFeedbackSheet sheet("VornKelo", {"1.2.0", "120"}, accent, language, std::nullopt, [] {}, nullptr, services);
        sheet.resize(VornFeedbackSheet::minimumSheetWidth, VornFeedbackSheet::minimumSheetHeight);
        sheet.show();
        save(sheet, "feedback-sheet-empty-" + code);
        expectInside(sheet, sheet.closeButton());

        QTest::keyClicks(sheet.emailField(), "ada@example.org");
        QTest::keyClicks(sheet.subjectField(), "A very long title that keeps going well past the width of the field");
        sheet.detailsEditor()->setPlainText("Steps:\n1. Lock\n2. Unlock\nThe window froze.");
        sheet.screenshotsCard()->pasteFromClipboard();
        sheet.screenshotsCard()->pasteFromClipboard();
        // Only the height grows, to bring more of the filled form into the picture; the width
        // stays at its minimum because that is what the checks are about.
        sheet.resize(VornFeedbackSheet::minimumSheetWidth, 900);
        save(sheet, "feedback-sheet-filled-" + code);
        expectInside(sheet, sheet.sendButton());
        expectInside(sheet, sheet.openInBrowserButton());
        expectInside(sheet, sheet.screenshotsCard()->chooseButton());

        sheet.submitFeedback();
        // Submitting may finish later through the event loop, so this waits in steps of 10 ms,
        // ends as soon as the state clears, and gives up after 200 steps, about 2 seconds, instead
        // of hanging.
        for (int i = 0; i < 200 && sheet.state().isSubmitting; ++i) {
            QTest::qWait(10);
        }
        sheet.resize(VornFeedbackSheet::minimumSheetWidth, VornFeedbackSheet::minimumSheetHeight);
        save(sheet, "feedback-sheet-receipt-" + code);
        expectInside(sheet, sheet.doneButton());
    }
}

TEST_F(VornFeedbackScreensX11Test, VersionAndLogsPageFitsTheSheetsSmallestSize)
{
    // Both language passes show this one logger, so its entries are written once, before the loop.
    const auto logger = std::make_shared<VornAppLogger>("VornKelo", makeFolder("logs"), 1024 * 1024, 2,
                                                        systemClock(), [] { return VornAppVersion {"1.2.0", "120"}; });
    logger->info("Vault unlocked", "vault");
    // The long message here and the long category below put pressure on the width of the page.
    logger->warn("Clipboard cleared early because another program took it over while the countdown was still "
                 "running; the copied secret was removed.",
                 "clipboard");
    logger->error("Save failed: disk full", "storage");
    logger->debug("Auto-lock check", "lifecycle-and-a-long-category");
    for (const VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const std::string code(rawValue(language));
        VornVersionAndLogsView page("VornKelo", {"1.2.0", "120"}, logger, accent, language, {}, [] {});
        // Uses the minimum size declared by the badge button, so the checks follow if that size
        // changes.
        page.resize(VornVersionBadgeButton::sheetMinimumWidth, VornVersionBadgeButton::sheetMinimumHeight);
        page.show();
        save(page, "version-logs-" + code);
        for (const QPushButton* button : {page.clearButton(), page.folderButton(), page.closeButton()}) {
            expectInside(page, button);
        }
        // The tall version is only saved as a picture; the width is the same as above, so the
        // buttons are not checked again.
        page.resize(VornVersionBadgeButton::sheetMinimumWidth, 1100);
        save(page, "version-logs-tall-" + code);
    }
}

} // namespace
