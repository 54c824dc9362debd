#include <cstdio>
#include <exception>

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "kelo/app/app/KeloDesktopIcon.h"

// Writes the program's icon into an icon theme folder: `vornkelo-icons <prefix>/share/icons/hicolor`.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vornkelo-icons THEME-FOLDER\n");
        return 2;
    }
    // Drawing needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // `make install` may run outside a login session; Qt warns on stderr when it has no runtime folder to use.
    // A private one (0700) serves this short run and goes with it.
    QTemporaryDir runtimeFolder;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtimeFolder.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeFolder.path()));
    QGuiApplication application(argc, argv);
    try {
        KeloDesktopIcon::writeTheme(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "vornkelo-icons: %s\n", error.what());
        return 1;
    }
    return 0;
}
