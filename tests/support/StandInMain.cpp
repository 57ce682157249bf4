// orv-asc-standin: serves an App Store listing from a JSON file (see StandInListing.h) on loopback,
// as App Store Connect, for trying the listing sheets and the agent by hand or from scripts. Prints
// its base URL (for ORVENNA_ASC_BASE_URL) on the first line, then one line for each change the
// listing takes ("PATCH <localisation id> <attributes as JSON>"), and serves until ended.
//   orv-asc-standin LISTING.json [--fault METHOD PATH STATUS [TIMES]]...
// A STATUS of 0 drops the connection; 403 answers FORBIDDEN_ERROR.
#include <signal.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>
#include <cstdio>

#include "support/StandInListing.h"

using namespace orvtest;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // A reader that stopped reading (`| head -1`) must not end the server at its next change line.
    ::signal(SIGPIPE, SIG_IGN);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr, "usage: orv-asc-standin LISTING.json [--fault METHOD PATH STATUS [TIMES]]...\n");
        return 2;
    }
    StandInListing listing = StandInListing::fromFile(arguments.first());
    if (listing.listing().isEmpty()) {
        std::fprintf(stderr, "orv-asc-standin: cannot read %s\n", qPrintable(arguments.first()));
        return 1;
    }
    FakeASCServer server;
    listing.serve(server);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] != QLatin1String("--fault") || i + 3 >= arguments.size()) {
            std::fprintf(stderr, "orv-asc-standin: unexpected argument %s\n", qPrintable(arguments[i]));
            return 2;
        }
        const std::string method = arguments[i + 1].toStdString();
        const std::string path = arguments[i + 2].toStdString();
        const int status = arguments[i + 3].toInt();
        int times = 1;
        i += 3;
        if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
            times = arguments[++i].toInt();
        const FakeASCServer::Answer answer = status == 0     ? FakeASCServer::dropped()
                                             : status == 403 ? FakeASCServer::error(403, "FORBIDDEN_ERROR")
                                                             : FakeASCServer::error(status);
        listing.fault(server, method, path, answer, std::max(1, times));
    }
    listing.onChange([](const QString& id, const QJsonObject& attributes) {
        std::printf("PATCH %s %s\n", qPrintable(id),
                    QJsonDocument(attributes).toJson(QJsonDocument::Compact).constData());
        std::fflush(stdout);
    });
    std::printf("%s\n", qPrintable(server.baseURL().toString()));
    std::fflush(stdout);
    return application.exec();
}
