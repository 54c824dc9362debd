#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// The work on one vault file, run one step at a time in the order the steps were handed over, on a thread of the
// sequence's own that lives while there is work to do. A step is handed over where its place in the order is
// decided (on the thread that asks for it) and never runs on that thread, so no caller waits for the file and no
// step can forget to wait for the one before it or to let the next one go.
class VaultFileSequence : public std::enable_shared_from_this<VaultFileSequence> {
public:
    using Step = std::function<void()>;

    [[nodiscard]] static std::shared_ptr<VaultFileSequence> make();
    // Runs the steps still waiting first: dropping one would lose what the user asked for.
    ~VaultFileSequence();
    VaultFileSequence(const VaultFileSequence&) = delete;
    VaultFileSequence& operator=(const VaultFileSequence&) = delete;

    // Runs `step` after every step handed over before it. A step that throws ends itself only.
    void post(Step step);
    // Returns once every step handed over before the call has run. Never called from a step of this sequence.
    void waitUntilIdle();
    // Whether every step handed over so far has run.
    [[nodiscard]] bool isIdle() const;
    // How many steps wait for the one running (or about to run) to end.
    [[nodiscard]] std::size_t waitingCount() const;
    // The sequence whose step runs on the calling thread; none outside a step.
    [[nodiscard]] static const VaultFileSequence* running() noexcept;

private:
    VaultFileSequence() = default;
    void drain();

    mutable std::mutex m_mutex;
    std::condition_variable m_ran;
    std::deque<Step> m_steps;
    std::uint64_t m_postedCount = 0;
    std::uint64_t m_ranCount = 0;
    bool m_draining = false;
    std::thread m_worker;
};
