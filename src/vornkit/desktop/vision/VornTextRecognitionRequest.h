#pragma once

#include <string>
#include <vector>

// What one text-recognition attempt asks of an engine.
struct VornTextRecognitionRequest {
    enum class Level { fast, accurate };

    Level level = Level::accurate;
    // Keep the work on the processor (the fallback attempts ask for this).
    bool cpuOnly = false;
    bool usesLanguageCorrection = true;
    bool automaticallyDetectsLanguage = true;
    // Language codes such as "en-US" or "tr"; empty lets the engine choose.
    std::vector<std::string> languages;

    bool operator==(const VornTextRecognitionRequest&) const = default;
};
