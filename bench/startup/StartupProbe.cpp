// The program's start-up as the benchmark measures it: the same set-up and main window as the program,
// offscreen; prints "loaded" once the home screen is shown with the descriptions loaded, then, once the
// catalogue has let go of what it does not keep, "rss_kb=N" (the resident memory at home), then ends.
//   orvalis-startup-probe [DESCRIPTORS-FOLDER]

#include <cstdio>
#include <fstream>

#include <QtCore/QThreadPool>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>

#include <unistd.h>

#include "ApplicationSetup.h"
#include "model/readers/CDeviceDescriptionController.h"
#include "ui/main/TFormMain.h"

namespace {
long ResidentKilobytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}
} // namespace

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
                poll.stop();
                QThreadPool::globalInstance()->waitForDone();
                std::printf("rss_kb=%ld\n", ResidentKilobytes());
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
