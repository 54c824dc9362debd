#pragma once

#include <functional>

#include <QColor>

#include "vornkit/desktop/status/VornStatusChip.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/suite/VornVirtualMemorySummary.h"

class VornSuiteAppRuntime;

// A small clickable capsule for a window header summing up virtual memory in one line: "VM: Pool 64.00 GB +
// Swap 1.20 GB", coloured by pressure and by whether an expansion is active. A click calls `onTap`, or without
// one brings up the memory app through `runtime` (nothing visible happens when it is not installed).
class VornVirtualMemoryHeaderPill : public VornStatusChip {
public:
    VornVirtualMemoryHeaderPill(VornVirtualMemorySummary summary, VornLanguage language, std::function<void()> onTap,
                                VornSuiteAppRuntime& runtime, QWidget* parent = nullptr);

    [[nodiscard]] const VornVirtualMemorySummary& summary() const { return m_summary; }
    [[nodiscard]] QColor color() const { return look().content; }

private:
    VornVirtualMemorySummary m_summary;
    std::function<void()> m_onTap;
    VornSuiteAppRuntime& m_runtime;
};
