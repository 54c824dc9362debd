#pragma once

#include <cstdint>
#include <optional>

#include "vornkit/feedback/VornFeedbackScreenshot.h"

class QMimeData;
class VornClock;

// Takes a screenshot from the clipboard as PNG bytes: PNG data as it is, else TIFF data converted, else any
// image the clipboard holds converted. Main thread only. No size limit is applied here.
namespace VornFeedbackPasteboard {

// From the given clipboard contents; `unixSeconds` names the file "clipboard-<seconds>.png".
[[nodiscard]] std::optional<VornFeedbackScreenshot> readScreenshot(const QMimeData* data, std::int64_t unixSeconds);
// From the application's clipboard, named by the clock's time.
[[nodiscard]] std::optional<VornFeedbackScreenshot> readScreenshotFromPasteboard(const VornClock& clock);

} // namespace VornFeedbackPasteboard
