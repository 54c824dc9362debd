#pragma once

#include <atomic>
#include <memory>

// Asks a running request to stop; may be set from any thread. Shared between the caller and the request.
class VornHttpCancellation {
public:
    void cancel() noexcept { m_cancelled->store(true); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled->load(); }

private:
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};
