#include "kelo/core/services/VaultFileSequence.h"

#include <utility>

namespace {

thread_local const VaultFileSequence* t_running = nullptr;

} // namespace

const VaultFileSequence* VaultFileSequence::running() noexcept
{
    return t_running;
}

std::shared_ptr<VaultFileSequence> VaultFileSequence::make()
{
    return std::shared_ptr<VaultFileSequence>(new VaultFileSequence());
}

VaultFileSequence::~VaultFileSequence()
{
    // The worker holds the sequence while it drains: the last holder is either the worker itself, once it has run
    // every step, or a thread that finds nothing left to run.
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id()) {
            m_worker.detach();
        } else {
            m_worker.join();
        }
    }
}

void VaultFileSequence::post(Step step)
{
    const std::lock_guard lock(m_mutex);
    m_steps.push_back(std::move(step));
    ++m_postedCount;
    if (m_draining) {
        return;
    }
    m_draining = true;
    // The last drain has said it is done, its last act: what is left of it is leaving the thread.
    if (m_worker.joinable()) {
        m_worker.join();
    }
    m_worker = std::thread([self = shared_from_this()] { self->drain(); });
}

void VaultFileSequence::drain()
{
    for (;;) {
        Step step;
        {
            const std::lock_guard lock(m_mutex);
            if (m_steps.empty()) {
                m_draining = false;
                return;
            }
            step = std::move(m_steps.front());
            m_steps.pop_front();
        }
        t_running = this;
        try {
            step();
        } catch (...) {
            // Each step says its own failure where it belongs; the ones after it still run.
        }
        t_running = nullptr;
        // What the step held (a key, a document) goes before the next one starts.
        step = nullptr;
        {
            const std::lock_guard lock(m_mutex);
            ++m_ranCount;
        }
        m_ran.notify_all();
    }
}

void VaultFileSequence::waitUntilIdle()
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t posted = m_postedCount;
    m_ran.wait(lock, [&] { return m_ranCount >= posted; });
}

bool VaultFileSequence::isIdle() const
{
    const std::lock_guard lock(m_mutex);
    return m_ranCount == m_postedCount;
}

std::size_t VaultFileSequence::waitingCount() const
{
    const std::lock_guard lock(m_mutex);
    return m_steps.size();
}
