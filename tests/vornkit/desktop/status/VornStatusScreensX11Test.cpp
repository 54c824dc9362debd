/*
 * Draws the four status widgets in several states and checks merely that something light appears
 * on the dark ground. Each test stacks variants in a Ground column and hands it to shoot(), which
 * sizes, shows and grabs the window. Texts and geometry are not compared here, so a clipped
 * picture still passes and has to be judged by eye from the kept images. The runtime, dispatcher
 * and availableOnly() that the tests use are inherited from StatusTest.
 */
#include <cstdlib>

#include <QImage>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include "VornStatusFixtures.h"
#include "vornkit/desktop/status/VornOffloadProgressBanner.h"
#include "vornkit/desktop/status/VornSuiteQuickActionsStrip.h"
#include "vornkit/desktop/status/VornVirtualMemoryGaugeCard.h"
#include "vornkit/desktop/status/VornVirtualMemoryHeaderPill.h"

// Renders each status widget on a real X display, on the dark ground the suite's windows use, in English and
// Turkish, with long texts and empty states. With VORNKELO_SHOTS_DIR set the pictures are kept there.
namespace {

using App = VornSuiteApp;

// A dark window ground, so the white-at-low-opacity glass colours read as they do in an app.
class Ground : public QWidget {
public:
    Ground()
    {
        // Passing this installs the column as the ground's layout, which is what lets add() cast
        // layout() back. The margins take 32 pixels of the width, so a 560 pixel ground leaves 528
        // for a banner.
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(16, 16, 16, 16);
        column->setSpacing(12);
    }
    // The layout makes the ground the widget's parent, so widgets created with new in the tests
    // are deleted together with the ground. Without an alignment a widget may fill the column;
    // Qt::AlignLeft keeps a pill at the width of its size hint.
    void add(QWidget* widget, Qt::Alignment alignment = {}) { static_cast<QVBoxLayout*>(layout())->addWidget(widget, 0, alignment); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient ground(0, 0, width(), height());
        ground.setColorAt(0, QColor(24, 26, 38));
        ground.setColorAt(1, QColor(34, 28, 52));
        painter.fillRect(rect(), ground);
    }
};

class VornStatusScreensX11Test : public VornStatusFixtures::StatusTest {
protected:
    void SetUp() override
    {
        VornStatusFixtures::application(nullptr);
        StatusTest::SetUp();
    }
    // Shows the ground at `width`, grabs it, checks it is not blank, and keeps it when asked.
    void shoot(Ground& ground, int width, const std::string& name)
    {
        ground.setFixedWidth(width);
        ground.adjustSize();
        ground.show();
        QApplication::processEvents();
        // The height is worked out again once the show events have run. heightForWidth() gives -1
        // when nothing in the layout trades height for width, and the size hint is used then.
        ground.resize(width, ground.heightForWidth(width) > 0 ? ground.heightForWidth(width) : ground.sizeHint().height());
        QApplication::processEvents();
        const QImage image = ground.grab().toImage();
        // ASSERT_FALSE returns from shoot() alone, so the calling test goes on after a failure
        // here.
        ASSERT_FALSE(image.isNull());
        // Something besides the ground was drawn: some pixel is much lighter than the ground's darkest.
        bool lit = false;
        // Samples every second pixel of every second row and stops at the first light one. The
        // lighter end of the gradient, 34/28/52, has a qGray of 33, so the ground itself can't
        // reach the limit of 120.
        for (int y = 0; y < image.height() && !lit; y += 2) {
            for (int x = 0; x < image.width() && !lit; x += 2) {
                lit = qGray(image.pixel(x, y)) > 120;
            }
        }
        EXPECT_TRUE(lit) << name;
        // QImage::save() takes the format from the .png suffix and creates no directories, so the
        // directory has to exist already.
        if (const char* dir = std::getenv("VORNKELO_SHOTS_DIR")) {
            image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
        }
        ground.hide();
    }
};

// Builds a record whose step, texts and byte counts stay the same whatever the arguments: step 2
// of 4 and 512 MB of 2 GB, even at a fraction of 1.25 or NaN. Callers change or clear fields on
// the returned copy.
VornHeapOffloadLiveProgress progress(bool isRunning, bool completed, double fraction, std::string pressure)
{
    VornHeapOffloadLiveProgress p;
    p.isRunning = isRunning;
    p.isCompletedSummary = completed;
    p.stepIndex = 2;
    p.totalSteps = 4;
    p.fractionCompleted = fraction;
    p.phaseTitleEN = "Freezing idle apps";
    p.phaseTitleTR = "Pasif uygulamalar donduruluyor";
    p.detailEN = "Frozen: Safari, Mail, Xcode, Slack, Figma, Discord, Spotify, Music, Photos, Notes";
    p.detailTR = "Dondurulan: Safari, Mail, Xcode, Slack, Figma, Discord, Spotify, Müzik, Fotoğraflar, Notlar";
    p.allocatedBytes = 512'000'000;
    p.targetBytes = 2'000'000'000;
    p.livePressure = std::move(pressure);
    return p;
}

TEST_F(VornStatusScreensX11Test, OffloadBanner)
{
    for (VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const std::string suffix = language == VornLanguage::en ? "en" : "tr";
        Ground ground;
        // The last two arguments are the cancel and the dismiss callback. The running records get
        // the first and the completed one below the second, since the banner's button follows the
        // state of the record.
        ground.add(new VornOffloadProgressBanner(progress(true, false, 0.47, "warning"), language, false, [] {}, {}));
        ground.add(new VornOffloadProgressBanner(progress(true, false, 1.25, "normal"), language, true, [] {}, {}));
        auto done = progress(false, true, 1, "normal");
        done.detailEN.clear();
        done.detailTR.clear();
        ground.add(new VornOffloadProgressBanner(done, language, false, {}, [] {}));
        // Neither running nor completed, with no texts, step 0 and no callbacks.
        auto empty = progress(false, false, 0, "critical");
        empty.phaseTitleEN.clear();
        empty.phaseTitleTR.clear();
        empty.detailEN.clear();
        empty.detailTR.clear();
        empty.stepIndex = 0;
        ground.add(new VornOffloadProgressBanner(empty, language, true, {}, {}));
        // NaN can't be drawn as a width; the widget tests expect 0% and an empty bar for it.
        auto wild = progress(true, false, std::numeric_limits<double>::quiet_NaN(), "critical");
        wild.phaseTitleEN = wild.phaseTitleTR = "<b>Markup stays text</b> and a very long phase title that has to be cut";
        ground.add(new VornOffloadProgressBanner(wild, language, false, [] {}, {}));
        shoot(ground, 560, "banner-" + suffix);
        if (language == VornLanguage::en) {
            Ground narrow;
            narrow.add(new VornOffloadProgressBanner(progress(true, false, 0.47, "warning"), language, false, [] {}, {}));
            shoot(narrow, 300, "banner-narrow-en");
        }
    }
}

TEST_F(VornStatusScreensX11Test, HeaderPill)
{
    for (VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        Ground ground;
        VornVirtualMemorySummary none;
        ground.add(new VornVirtualMemoryHeaderPill(none, language, {}, runtime), Qt::AlignLeft);
        VornVirtualMemorySummary swap;
        swap.swapTotalBytes = 2'000'000'000;
        swap.pressureLevel = "warning";
        ground.add(new VornVirtualMemoryHeaderPill(swap, language, {}, runtime), Qt::AlignLeft);
        VornVirtualMemorySummary pool;
        pool.activeDiskPoolCount = 1;
        pool.diskPoolVirtualBytes = 64'000'000'000;
        pool.swapUsedBytes = 1'200'000'000;
        ground.add(new VornVirtualMemoryHeaderPill(pool, language, {}, runtime), Qt::AlignLeft);
        // Copies the pool summary, so this pill has a disk pool, used swap, sparse disks, a RAM
        // disk and critical pressure to deal with at once.
        VornVirtualMemorySummary all = pool;
        all.mountedSparseDiskCount = 2;
        all.sparseDiskVirtualBytes = 500'000'000'000;
        all.mountedRAMDiskCount = 1;
        all.ramDiskTotalBytes = 8'000'000'000;
        all.pressureLevel = "critical";
        ground.add(new VornVirtualMemoryHeaderPill(all, language, {}, runtime), Qt::AlignLeft);
        shoot(ground, 520, std::string("pill-") + (language == VornLanguage::en ? "en" : "tr"));
    }
}

TEST_F(VornStatusScreensX11Test, QuickActionsStrip)
{
    VornVirtualMemorySummary vm;
    vm.frozenAppCount = 3;
    VornReapLiveStatus reap;
    reap.problematicCount = 2;
    const auto everyone = availableOnly({App::vornHeap, App::vornReap, App::vornGauge});
    for (VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        Ground ground;
        ground.add(new VornSuiteQuickActionsStrip(App::vornKelo, vm, reap, language, false, {}, dispatcher, everyone));
        // Without a reap status the kill chip has no count to put in its title, unlike in the
        // strip above.
        ground.add(new VornSuiteQuickActionsStrip(App::vornKelo, std::nullopt, std::nullopt, language, true, {},
                                                  dispatcher, everyone));
        ground.add(new VornSuiteQuickActionsStrip(App::vornHeap, std::nullopt, std::nullopt, language, false, {},
                                                  dispatcher, availableOnly({App::vornGauge})));
        // Nothing available: takes no room between the two strips around it.
        ground.add(new VornSuiteQuickActionsStrip(App::vornReap, std::nullopt, std::nullopt, language, false, {},
                                                  dispatcher, availableOnly({App::vornReap})));
        ground.add(new VornSuiteQuickActionsStrip(App::vornGauge, std::nullopt, reap, language, true, {}, dispatcher,
                                                  everyone));
        shoot(ground, language == VornLanguage::en ? 1400 : 1500,
              std::string("strip-") + (language == VornLanguage::en ? "en" : "tr"));
    }
    // The full catalogue of nine chips gets 488 pixels here, after the margins, against 1368 in
    // the English picture above.
    Ground narrow;
    narrow.add(new VornSuiteQuickActionsStrip(App::vornKelo, vm, reap, VornLanguage::en, false, {}, dispatcher, everyone));
    shoot(narrow, 520, "strip-narrow-en");
}

TEST_F(VornStatusScreensX11Test, GaugeCard)
{
    // An installed App::vornHeap is what gives the 720 pixel busy card its action buttons, as the
    // CLI predicate passed to it answers false.
    runtime.installed.insert(App::vornHeap);
    VornVirtualMemorySummary busy;
    // 12 GiB of 16 GiB is 75% physical use, and 1 GiB of 4 GiB is 25% swap use. The card prints
    // decimal units, so 16 GiB reads 17.18 GB.
    busy.physicalTotalBytes = 17'179'869'184;
    busy.physicalUsedBytes = 12'884'901'888;
    busy.swapTotalBytes = 4'294'967'296;
    busy.swapUsedBytes = 1'073'741'824;
    busy.swapFileCount = 3;
    busy.swapEncrypted = true;
    busy.isVornHeapRunning = true;
    busy.activeDiskPoolCount = 2;
    busy.diskPoolVirtualBytes = 64'000'000'000;
    busy.diskPoolActualDiskBytes = 3'200'000'000;
    busy.diskPoolNames = {"scratch-pool-on-external-thunderbolt-ssd", "build-cache-pool", "ml-weights"};
    busy.mountedSparseDiskCount = 1;
    busy.sparseDiskVirtualBytes = 200'000'000'000;
    busy.sparseDiskActualBytes = 12'000'000'000;
    busy.sparseDiskNames = {"VornHeapSparse"};
    busy.frozenAppCount = 2;
    busy.reclaimedFromFrozenBytes = 1'500'000'000;
    for (VornLanguage language : {VornLanguage::en, VornLanguage::tr}) {
        const std::string suffix = language == VornLanguage::en ? "en" : "tr";
        Ground ground;
        ground.add(new VornVirtualMemoryGaugeCard(busy, language, QColor(0xA9, 0x8B, 0xFF), App::vornKelo, {},
                                                  dispatcher, [](App) { return false; }));
        shoot(ground, 720, "card-" + suffix);
        Ground empty;
        empty.add(new VornVirtualMemoryGaugeCard(VornVirtualMemorySummary {}, language, QColor(0x38, 0xE8, 0xFF),
                                                 App::vornKelo, {}, dispatcher, [](App) { return false; }));
        shoot(empty, 720, "card-empty-" + suffix);
        Ground narrow;
        // The margins leave the card 308 pixels, close to the 300 at which the widget tests expect
        // the header and gauges to stack. The predicate now answers true for any app.
        narrow.add(new VornVirtualMemoryGaugeCard(busy, language, QColor(0xA9, 0x8B, 0xFF), App::vornKelo, {},
                                                  dispatcher, [](App) { return true; }));
        shoot(narrow, 340, "card-narrow-" + suffix);
    }
}

} // namespace
