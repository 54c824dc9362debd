#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ImportTestSupport.h"
#include "ManualClock.h"
#include "SystemSources.h"
#include "VornTestEnvironment.h"
#include "kelo/core/services/ImportExportEngineKeePassXML.h"

// The KeePass importer's tests: imports at a fixed time, and small documents built from their parts. The builders
// are members, so they are found before any other test's helpers of the same name.
class KeePassXMLImportFixture : public VornTempHomeTest {
protected:
    [[nodiscard]] std::vector<VaultItem> import(std::string_view document) const
    {
        return ImportExportEngine::importKeePassXML(document, m_clock, systemRandom());
    }

    // A whole document around the given content of the root group.
    [[nodiscard]] static std::string document(const std::string& rootGroupContent)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KeePassFile><Meta><Generator>KeePassXC</Generator></Meta>"
               "<Root><Group><Name>Root</Name>" +
               rootGroupContent + "</Group></Root></KeePassFile>";
    }

    [[nodiscard]] static std::string string(const std::string& key, const std::string& value,
                                            const std::string& valueAttributes = "")
    {
        return "<String><Key>" + key + "</Key><Value" + valueAttributes + ">" + value + "</Value></String>";
    }

    [[nodiscard]] static std::string entry(const std::string& content) { return "<Entry>" + content + "</Entry>"; }

    ManualClock m_clock{ImportTestSupport::importTime};
};
