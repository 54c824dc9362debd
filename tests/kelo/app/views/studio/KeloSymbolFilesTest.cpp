#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>

#include <QSvgRenderer>
#include <gtest/gtest.h>

#include "VornTestEnvironment.h"

namespace {

// Every symbol name the application's screens (and the framework screens it shows) ask for, as written in their
// source: names on lines that hand a symbol to a view, a button or an icon, and the keys of the glyph tables.
std::set<std::string> requestedSymbolNames()
{
    const std::regex symbolLine(R"re(symbol|Symbol|[Ii]con\(|LinkButton\(|SecurityBadge\(|\{"[a-z0-9.]+", u")re");
    const std::regex name(R"re("([a-z][a-z0-9]*(\.[a-z0-9]+)*)")re");
    std::set<std::string> names;
    for (const char* folder : {"src/kelo/app/views", "src/kelo/app/app", "src/kelo/core/models",
                               "src/vornkit/desktop/feedback", "src/vornkit/desktop/version"}) {
        for (const auto& file : std::filesystem::recursive_directory_iterator(VornTestFiles::sourcePath(folder))) {
            const std::string extension = file.path().extension().string();
            // The desktop icon's writer names theme folders, not symbols.
            if ((extension != ".cpp" && extension != ".h") || file.path().stem() == "KeloDesktopIcon")
                continue;
            std::ifstream in(file.path());
            std::string line;
            while (std::getline(in, line)) {
                if (!std::regex_search(line, symbolLine))
                    continue;
                for (auto match = std::sregex_iterator(line.begin(), line.end(), name); match != std::sregex_iterator();
                     ++match) {
                    const std::string found = (*match)[1];
                    // Object names of the editor's controls share the shape.
                    if (found.rfind("editor.", 0) != 0)
                        names.insert(found);
                }
            }
        }
    }
    return names;
}

TEST(KeloSymbolFilesTest, EverySymbolTheScreensAskForHasItsDrawing)
{
    const std::set<std::string> names = requestedSymbolNames();
    // The scan itself works: names known to be asked for are among those found.
    for (const char* known : {"qrcode.viewfinder", "photo.badge.magnifyingglass", "clock.arrow.circlepath", "folder",
                              "stop.fill", "key.viewfinder", "wand.and.stars"})
        EXPECT_TRUE(names.contains(known)) << known;
    std::set<std::string> missing;
    for (const std::string& symbol : names) {
        if (!std::filesystem::is_regular_file(VornTestFiles::sourcePath("resources/icons/" + symbol + ".svg")))
            missing.insert(symbol);
    }
    std::string list;
    for (const std::string& symbol : missing)
        list += symbol + " ";
    EXPECT_TRUE(missing.empty()) << list;
}

// Each drawing is a white shape on the 24-unit grid, like the others, and reads without error.
TEST(KeloSymbolFilesTest, DrawingsShareTheGridAndColour)
{
    for (const auto& file : std::filesystem::directory_iterator(VornTestFiles::sourcePath("resources/icons"))) {
        const std::string text = VornTestFiles::readText(file.path());
        SCOPED_TRACE(file.path().filename().string());
        EXPECT_NE(text.find("viewBox=\"0 0 24 24\""), std::string::npos);
        EXPECT_NE(text.find("#ffffff"), std::string::npos);
        // Qt's reader is strict (a repeated attribute fails the whole file).
        EXPECT_TRUE(QSvgRenderer(QString::fromStdString(file.path().string())).isValid());
    }
}

} // namespace
