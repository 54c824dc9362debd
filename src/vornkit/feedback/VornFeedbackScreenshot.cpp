/*
 * Derives the shown size from the held bytes on each call.
 */
#include "vornkit/feedback/VornFeedbackScreenshot.h"

#include "vornkit/utilities/VornByteFormatter.h"

std::string VornFeedbackScreenshot::formattedSize() const
{
    return VornByteFormatter::format(static_cast<std::int64_t>(data.size()));
}
