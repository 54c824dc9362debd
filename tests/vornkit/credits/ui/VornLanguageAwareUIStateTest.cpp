/*
 * Checks that a language change raises a revision counter in each living UI state, but only once
 * the UI queue runs. The notification center posts, each state queues a task through its
 * dispatcher, and draining the queue by hand stands for the event loop, so the moment before and
 * after can both be observed.
 */
#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "vornkit/credits/ui/VornLanguageAwareUIState.h"
#include "vornkit/language/VornLanguage.h"
#include "vornkit/notifications/VornNotificationCenter.h"

namespace {

// A UI-thread queue that runs only when drained, as the views' event loop would.
struct ManualQueue {
    std::vector<std::function<void()>> tasks;
    VornLanguageAwareUIState::Dispatcher dispatcher()
    {
        // The returned function holds a pointer to this queue, so the queue must outlive the
        // states that use it.
        return [this](std::function<void()> task) { tasks.push_back(std::move(task)); };
    }
    void drain()
    {
        // The list is moved out first, so a task that queues another does not change the vector
        // being walked; the new task waits for the next drain.
        auto pending = std::move(tasks);
        tasks.clear();
        for (auto& task : pending) {
            task();
        }
    }
};

TEST(VornLanguageAwareUIStateTest, RaisesEveryLivingStateByOneAfterTheQueueRuns)
{
    VornNotificationCenter center;
    ManualQueue queue;
    VornLanguageAwareUIState first(queue.dispatcher(), center);
    VornLanguageAwareUIState second(queue.dispatcher(), center);
    int redraws = 0;
    first.setOnLanguageRevisionChanged([&] { ++redraws; });

    center.post(vornLanguageDidChange, VornLanguage::tr);
    EXPECT_EQ(first.languageRevision(), 0) << "never during the post";
    queue.drain();
    EXPECT_EQ(first.languageRevision(), 1);
    EXPECT_EQ(second.languageRevision(), 1);
    EXPECT_EQ(redraws, 1);

    // Created after the change, so it starts at 0 and does not catch up.
    VornLanguageAwareUIState later(queue.dispatcher(), center);
    EXPECT_EQ(later.languageRevision(), 0);
    center.post("some.other.notification");
    queue.drain();
    EXPECT_EQ(first.languageRevision(), 1);
}

TEST(VornLanguageAwareUIStateTest, ATaskQueuedForADestroyedStateDoesNothing)
{
    VornNotificationCenter center;
    ManualQueue queue;
    auto state = std::make_unique<VornLanguageAwareUIState>(queue.dispatcher(), center);
    center.post(vornLanguageDidChange, VornLanguage::en);
    // Destroyed while its task is still queued; the drain then runs that task without its object.
    state.reset();
    queue.drain(); // would touch freed memory under ASan if the task held the object strongly
    center.post(vornLanguageDidChange, VornLanguage::en);
    EXPECT_TRUE(queue.tasks.empty()) << "the observer is removed with the object";
}

} // namespace
