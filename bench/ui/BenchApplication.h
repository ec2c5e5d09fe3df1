// The one application object of the screen benchmarks, made on first use (offscreen unless the
// environment names a platform).
#pragma once

#include <QtCore/QByteArray>
#include <QtWidgets/QApplication>

inline void EnsureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        static int argc = 1;
        static char name[] = "orvalis_ui_bench";
        static char* argv[] = {name, nullptr};
        // Left to the end of the process: destroyed among the exit handlers it would outlive Qt's own.
        static QApplication* application = new QApplication(argc, argv);
        (void)application;
    }
}
