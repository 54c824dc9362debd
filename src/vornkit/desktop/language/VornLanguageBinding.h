#pragma once

#include <functional>

#include "vornkit/language/VornLanguage.h"

// A two-way link to a language the owner keeps (typically in its settings): the controls read the owner's
// value through `get` and write the user's choice through `set`.
struct VornLanguageBinding {
    std::function<VornLanguage()> get;
    std::function<void(VornLanguage)> set;
};
