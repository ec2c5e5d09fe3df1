// The program's start-up as the benchmark measures it: the same set-up and main window as the program,
// offscreen; prints "loaded" once the home screen is shown with the descriptions loaded, then ends.
//   orvalis-startup-probe [DESCRIPTORS-FOLDER]

#include <cstdio>

#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include "ApplicationSetup.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "ui/main/TFormMain.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    ApplicationSetup::SetUp(app);
    if (argc > 1) {
        CDeviceDescriptionController::SetDescriptorsFolder(QString::fromLocal8Bit(argv[1]));
    }
    int result = 2;
    {
        TFormMain form;
        form.show();
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &app, [&] {
            if (form.IsDescriptionsLoaded() && form.isVisible() && form.ScreenState() == 0) {
                std::printf("loaded\n");
                std::fflush(stdout);
                result = 0;
                QApplication::exit(0);
            }
        });
        poll.start(1);
        QTimer::singleShot(120000, &app, [] { QApplication::exit(2); });
        QApplication::exec();
    }
    return result;
}
