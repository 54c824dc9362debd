#include "vornkit/notifications/VornNotificationCenter.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(VornNotificationCenterTest, DeliversByNameWithTheObjectOnThePostingThread)
{
    VornNotificationCenter center;
    std::vector<std::string> seen;
    std::thread::id deliveredOn;
    auto named = center.addObserver("a", [&](const VornNotification& n) {
        seen.push_back("named:" + std::to_string(std::any_cast<int>(n.object)));
        deliveredOn = std::this_thread::get_id();
    });
    auto all = center.addObserver("", [&](const VornNotification& n) { seen.push_back("all:" + n.name); });

    center.post("a", 7);
    center.post("b");
    EXPECT_EQ(seen, (std::vector<std::string> {"named:7", "all:a", "all:b"}));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());

    center.removeObserver(named);
    center.removeObserver(named); // twice is harmless
    center.removeObserver({});
    seen.clear();
    center.post("a", 8);
    EXPECT_EQ(seen, (std::vector<std::string> {"all:a"}));
    center.removeObserver(all);
}

TEST(VornNotificationCenterTest, ObserverMayPostAndRemoveItselfWithoutDeadlock)
{
    VornNotificationCenter center;
    int outer = 0;
    int inner = 0;
    VornNotificationCenter::Token self;
    self = center.addObserver("outer", [&](const VornNotification&) {
        ++outer;
        center.removeObserver(self);
        center.post("inner");
    });
    auto innerToken = center.addObserver("inner", [&](const VornNotification&) { ++inner; });
    center.post("outer");
    center.post("outer");
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(inner, 1);
    center.removeObserver(innerToken);
}

TEST(VornNotificationCenterTest, ConcurrentPostsAndRegistrationsAreSafe)
{
    VornNotificationCenter center;
    std::atomic<int> delivered {0};
    auto counting = center.addObserver("tick", [&](const VornNotification&) { ++delivered; });
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                center.post("tick");
            }
        });
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                auto token = center.addObserver("tick", [](const VornNotification&) {});
                center.removeObserver(token);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(delivered.load(), 4 * 500);
    center.removeObserver(counting);
}

TEST(VornNotificationCenterTest, DefaultCenterIsOneObject)
{
    EXPECT_EQ(&VornNotificationCenter::defaultCenter(), &VornNotificationCenter::defaultCenter());
}

} // namespace
