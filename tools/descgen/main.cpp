// orvalis-descgen FOLDER [COUNT] [REGISTERS]: writes COUNT generated descriptions into FOLDER.

#include <cstdio>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QStringList>

#include "DescriptionGenerator.h"

// Exits with 0 when all files were written, 1 when fewer were, and 2 for bad arguments.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: orvalis-descgen FOLDER [COUNT=20] [REGISTERS=2000]\n");
        return 2;
    }
    // A count that is not a number becomes 0 through toInt and is refused below.
    const int count = args.size() > 2 ? args.at(2).toInt() : 20;
    const int registers = args.size() > 3 ? args.at(3).toInt() : 2000;
    // mkpath comes last, so a bad count leaves no new folder behind.
    if (count <= 0 || registers <= 0 || !QDir().mkpath(args.at(1))) {
        std::fprintf(stderr, "orvalis-descgen: bad folder, count or register count\n");
        return 2;
    }
    const int written = DescriptionGenerator::WriteDescriptions(args.at(1), count, registers);
    std::printf("%d descriptions written to %s\n", written, qPrintable(args.at(1)));
    return written == count ? 0 : 1;
}
