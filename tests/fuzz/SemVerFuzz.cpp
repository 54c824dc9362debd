// Versions as texts and as JSON: reading, stepping and checking a release step give only the area's errors.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vornkit/json/VornJson.h"
#include "vornkit/version/VornAppVersion.h"
#include "vornkit/version/VornSemVer.h"
#include "vornkit/version/VornSemVerError.h"

namespace {

// The same bytes are read as version text, as a bump kind, as the parts of an app version and as
// JSON. A version gained from text or from JSON goes through exercise, which steps it by each
// entry of kinds and checks the step. Errors named in the handlers are expected outcomes; another
// exception leaves the entry point and ends the run.
constexpr VornVersionBumpKind kinds[] = {VornVersionBumpKind::build, VornVersionBumpKind::patch,
                                         VornVersionBumpKind::minor, VornVersionBumpKind::major};

void exercise(const VornSemVer& version)
{
    (void)version.description();
    for (const VornVersionBumpKind kind : kinds) {
        // Caught per kind, so a step that is refused does not keep the later kinds from being
        // tried.
        try {
            const VornSemVer next = version.bumped(kind);
            VornSemVer::validateTransition(version, next, kind);
        } catch (const VornSemVerError&) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto version = VornSemVer::fromText(text)) {
        exercise(*version);
        // The prefix gives validateTransition a pair that bumped did not produce; 11 bytes give a
        // prefix of 5.
        const auto half = VornSemVer::fromText(text.substr(0, size / 2));
        if (half) {
            for (const VornVersionBumpKind kind : kinds) {
                try {
                    VornSemVer::validateTransition(*half, *version, kind);
                } catch (const VornSemVerError&) {
                }
            }
        }
    }
    try {
        (void)VornSemVer::parse(text);
    } catch (const VornSemVerError&) {
    }
    (void)vornVersionBumpKindFromRaw(text);
    (void)VornAppVersion::resolve(text.substr(size / 2), text.substr(0, size / 2), "1.0.0", "100").semVer();
    try {
        const VornJson::Json json = VornJson::parse(text);
        // A separate try, so JSON that is no version is still read as a bump kind.
        try {
            exercise(json.get<VornSemVer>());
        } catch (const VornJson::Error&) {
        }
        try {
            (void)json.get<VornVersionBumpKind>();
        } catch (const VornJson::Error&) {
        }
    } catch (const VornJson::Error&) {
    }
    return 0;
}
