#include "vornkit/desktop/vision/VornOCRResult.h"

std::string VornOCRResult::fullText() const
{
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            text += '\n';
        }
        text += lines[i].text;
    }
    return text;
}
