#pragma once

#include <string>

#include "vornkit/system/VornURLOpener.h"

class KeloStudioSettingsAndLinks;

// Lets framework screens (the feedback page, the menu's feedback entry) open pages the way the studio does: through
// the view model's opener port, so a failure shows the studio's error toast instead of only a line on stderr.
class KeloStudioURLOpener : public VornURLOpener {
public:
    explicit KeloStudioURLOpener(KeloStudioSettingsAndLinks& settingsAndLinks);

protected:
    bool openChecked(const std::string& url) override;

private:
    KeloStudioSettingsAndLinks& m_settingsAndLinks;
};
