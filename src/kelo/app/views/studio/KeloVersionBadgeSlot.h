#pragma once

#include <functional>

class KeloStudioSettingsAndLinks;
class QHBoxLayout;
class QWidget;

// Adds to `row` a slot with the application's version badge, and returns what makes the badge again in the
// view model's current language: the badge reads its language only when it is made.
[[nodiscard]] std::function<void()> keloVersionBadgeSlot(QHBoxLayout* row, KeloStudioSettingsAndLinks& settingsAndLinks,
                                                         QWidget* bar);
