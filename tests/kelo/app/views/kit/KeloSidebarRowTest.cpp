/*
 * Checks which setter calls on a sidebar row cause painting or layout work. Each case builds a
 * fresh sidebar, lets it settle, attaches an event counter, applies one setter and settles again,
 * so the counts belong to that setter alone.
 */
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QColor>
#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

#include "kelo/app/views/kit/KeloSidebarRow.h"

#include "VornQtTestSupport.h"

namespace {

// Counts the paints of one widget and the layout requests its parent gets.
class EventCounter : public QObject {
public:
    int paints = 0;
    int layouts = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
        } else if (event->type() == QEvent::LayoutRequest) {
            ++layouts;
        }
        // The base filter returns false, so the events still reach the widgets and counting does
        // not change what they do.
        return QObject::eventFilter(watched, event);
    }
};

// The sidebar sets every row again on each count or audit change, that is on every save: a row told what it
// already shows must not lay out or repaint the sidebar.
TEST(KeloSidebarRowTest, OnlyAChangeOfWhatTheRowShowsLaysOutOrRepaints)
{
    VornQtTestSupport::application();
    const QColor accent(0x40, 0x80, 0xF0);
    struct Case {
        const char* name;
        std::function<void(KeloSidebarRow&)> set;
        bool repaints;
        bool laysOut;
    };
    // Each case starts from the title "All & Items", the badge "12" and the first accent. A new
    // title needs both layout and paint; a badge change, even its removal, needs only a paint.
    const Case cases[] = {
        {"same title", [](KeloSidebarRow& row) { row.setTitle(QStringLiteral("All & Items")); }, false, false},
        {"same badge", [](KeloSidebarRow& row) { row.setBadge(QStringLiteral("12")); }, false, false},
        {"same accent", [&](KeloSidebarRow& row) { row.setAccent(accent); }, false, false},
        {"new title", [](KeloSidebarRow& row) { row.setTitle(QStringLiteral("Favorites")); }, true, true},
        {"new badge", [](KeloSidebarRow& row) { row.setBadge(QStringLiteral("13")); }, true, false},
        {"badge gone", [](KeloSidebarRow& row) { row.setBadge(std::nullopt); }, true, false},
        {"new accent", [](KeloSidebarRow& row) { row.setAccent(QColor(0xF0, 0x40, 0x40)); }, true, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QWidget sidebar;
        auto* layout = new QVBoxLayout(&sidebar);
        auto* row = new KeloSidebarRow(QStringLiteral("star"), accent, &sidebar);
        layout->addWidget(row);
        row->setTitle(QStringLiteral("All & Items"));
        row->setBadge(QStringLiteral("12"));
        sidebar.resize(240, 60);
        sidebar.show();
        // The first show paints and lays out by itself. Those events must be handled before the
        // filters go in, or the unchanged cases would count them.
        VornQtTestSupport::settle();

        EventCounter counter;
        row->installEventFilter(&counter);
        sidebar.installEventFilter(&counter);
        test.set(*row);
        VornQtTestSupport::settle();
        // Only zero or non-zero matters, since Qt may merge several updates into one paint.
        EXPECT_EQ(counter.paints > 0, test.repaints);
        EXPECT_EQ(counter.layouts > 0, test.laysOut);
    }
}

} // namespace
