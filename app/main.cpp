// Orvenna: the desktop application.
#include <QCoreApplication>
#include <cstdio>

#include "platform/ProgramInfo.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orv::ProgramInfo::applyProcessConventions();
    std::fputs("Orvenna: the application window is not available yet in this build.\n", stderr);
    return 0;
}
