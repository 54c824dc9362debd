#include "kelo/app/viewmodels/KeloSidebarDestination.h"

std::size_t KeloSidebarDestination::hashValue() const noexcept
{
    // Case first, then the kind, which only a category page carries (equal pages must hash alike).
    std::size_t value = static_cast<std::size_t>(m_case) * 31u;
    if (m_case == Case::category) {
        value += static_cast<std::size_t>(m_kind) + 1u;
    }
    return value;
}
