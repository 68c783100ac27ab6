#pragma once
// One QApplication for the whole test program, offscreen, made on first use. Never destroyed:
// tearing Qt down after its own statics at exit crashes.

#include <QApplication>

#include <cstdlib>

namespace zel::testing {

inline QApplication& TestApp() {
    static int argc = 1;
    static char name[] = "zel_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

}  // namespace zel::testing
