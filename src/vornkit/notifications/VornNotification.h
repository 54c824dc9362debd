#pragma once

#include <any>
#include <string>

// One in-process notification: its name and an optional object of any type (for example a VornLanguage).
struct VornNotification {
    std::string name;
    std::any object;
};
