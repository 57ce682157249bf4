// OrvennaAgent: the background program that owns all fetching and every derived file.
#include <QCoreApplication>

#include "platform/ProgramInfo.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    orv::ProgramInfo::applyProcessConventions();
    return 0;
}
