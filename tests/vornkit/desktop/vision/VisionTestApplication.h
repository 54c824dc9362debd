#pragma once

#include <QGuiApplication>

// The one application object of this test program; images with text need the font database behind it.
inline QGuiApplication& visionTestApplication()
{
    static int argc = 1;
    static char name[] = "test_vornkit_desktop_vision";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own globals may be gone by the time static objects are.
    static QGuiApplication* const app = new QGuiApplication(argc, argv);
    return *app;
}
