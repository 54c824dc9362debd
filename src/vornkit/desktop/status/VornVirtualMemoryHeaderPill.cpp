/*
 * Builds the one-line memory chip by deriving its title, symbol and colour from the summary once,
 * at construction, and handing them to the chip base class. Nothing here updates them later, so
 * new figures need a new pill.
 */
#include "vornkit/desktop/status/VornVirtualMemoryHeaderPill.h"

#include "vornkit/desktop/status/VornStatusColors.h"
#include "vornkit/desktop/status/VornStatusGeometry.h"
#include "vornkit/desktop/status/VornStatusParts.h"
#include "vornkit/language/VornText.h"
#include "vornkit/suite/VornSuiteAppRuntime.h"

namespace {

namespace Colors = VornStatusColors;
namespace Geometry = VornStatusGeometry;

VornStatusChip::Look pillLook(const VornVirtualMemorySummary& summary)
{
    // This flag picks only the symbol; the colour comes separately from the pill role and tints
    // content, fill and border alike.
    const bool expansion = Geometry::isExpansionActive(summary);
    VornStatusChip::Look look;
    const QColor colour = Colors::role(Geometry::pillRole(summary));
    look.font = VornStatusParts::font(11, QFont::DemiBold, true);
    look.symbol = expansion ? "externaldrive.badge.timemachine" : "memorychip";
    look.symbolSize = 10;
    look.dotDiameter = 6;
    look.spacing = 5;
    look.content = colour;
    look.fill = Colors::withAlpha(colour, 0.2);
    look.border = Colors::withAlpha(colour, 0.45);
    look.horizontalPadding = 9;
    look.verticalPadding = 4;
    return look;
}

} // namespace

// The base class is initialised before the members, so title and look are read from `summary`
// before it is moved into `m_summary`. `runtime` is kept by reference and must outlive the pill.
VornVirtualMemoryHeaderPill::VornVirtualMemoryHeaderPill(VornVirtualMemorySummary summary, VornLanguage language,
                                                         std::function<void()> onTap, VornSuiteAppRuntime& runtime,
                                                         QWidget* parent)
    : VornStatusChip(QString::fromStdString(Geometry::pillTitle(summary, language)), pillLook(summary), true, parent),
      m_summary(std::move(summary)), m_onTap(std::move(onTap)), m_runtime(runtime)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(QString::fromStdString(vornText("Virtual Memory active — click to open VornHeap",
                          "Sanal Bellek aktif — VornHeap ile yönetmek için tıklayın", language)));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // An empty std::function would throw when called, hence the test.
        if (m_onTap) {
            m_onTap();
        } else {
            (void)m_runtime.launch(VornSuiteApp::vornHeap);
        }
    });
}
