#pragma once

#include <cstdint>
#include <vector>

#include "vornkit/core/VornClipboardPort.h"

// A clipboard that exists only inside this process: what a view model uses when no desktop clipboard is given.
class KeloProcessClipboard final : public VornClipboardPort {
public:
    void clearContents() override
    {
        m_item.clear();
        ++m_changeCount;
    }
    void writeItem(std::vector<Representation> representations) override
    {
        m_item = std::move(representations);
        ++m_changeCount;
    }
    [[nodiscard]] std::int64_t changeCount() const override { return m_changeCount; }
    [[nodiscard]] const std::vector<Representation>& item() const noexcept { return m_item; }

private:
    std::vector<Representation> m_item;
    std::int64_t m_changeCount = 0;
};
