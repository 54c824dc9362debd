#pragma once

#include "vornkit/system/VornURLOpener.h"

// Opens checked web addresses in the desktop's default browser (QDesktopServices). Main thread only.
class VornFeedbackBrowserOpener final : public VornURLOpener {
public:
    [[nodiscard]] static VornFeedbackBrowserOpener& shared();

protected:
    bool openChecked(const std::string& url) override;
};
