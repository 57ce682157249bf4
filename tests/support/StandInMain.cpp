// orv-asc-standin: serves an App Store listing from a JSON file (see StandInListing.h) on loopback,
// as App Store Connect, with the screenshot sets of its version localizations (see
// StandInScreenshots.h), for trying the listing sheets, screenshot uploads and the agent by hand or
// from scripts. Prints its base URL (for ORVENNA_ASC_BASE_URL) on the first line, then one line for
// each change the listing takes ("PATCH <localisation id> <attributes as JSON>"), and serves until
// ended.
//   orv-asc-standin LISTING.json [--fault METHOD PATH STATUS [TIMES]]...
//                   [--part-fault LOCALE/FILE STATUS [TIMES]]... [--hold-part LOCALE/FILE]...
//                   [--processing-reads N]
// --fault answers a request STATUS TIMES times (0 drops the connection; 403 is FORBIDDEN_ERROR);
// --part-fault does so for the upload parts of one file of a language (STATUS as an HTTP error,
// 0 drops); --hold-part keeps that file's parts waiting until a POST to /stand-in/release;
// --processing-reads is how many reads of a committed screenshot say it is still processing (1).
// GET /stand-in/screenshots answers the sets and the reservations not committed.
#include <signal.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QStringList>
#include <cstdio>

#include "support/StandInListing.h"
#include "support/StandInScreenshots.h"

using namespace orvtest;

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // A reader that stopped reading (`| head -1`) must not end the server at its next change line.
    ::signal(SIGPIPE, SIG_IGN);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty()) {
        std::fprintf(stderr,
                     "usage: orv-asc-standin LISTING.json [--fault METHOD PATH STATUS [TIMES]]...\n"
                     "       [--part-fault LOCALE/FILE STATUS [TIMES]]... [--hold-part LOCALE/FILE]...\n"
                     "       [--processing-reads N]\n");
        return 2;
    }
    StandInListing listing = StandInListing::fromFile(arguments.first());
    if (listing.listing().isEmpty()) {
        std::fprintf(stderr, "orv-asc-standin: cannot read %s\n", qPrintable(arguments.first()));
        return 1;
    }
    FakeASCServer server;
    listing.serve(server);
    StandInScreenshots::Options options;
    const auto processingReads = arguments.indexOf(QLatin1String("--processing-reads"));
    if (processingReads > 0 && processingReads + 1 < arguments.size())
        options.processingReads = arguments[processingReads + 1].toInt();
    StandInScreenshots screenshots(listing.listing(), options);
    screenshots.serve(server);
    // The optional count after the fixed arguments of an option at `i`.
    const auto times = [&](qsizetype& i) {
        if (i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--")))
            return std::max(1, arguments[++i].toInt());
        return 1;
    };
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--processing-reads") && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        if (arguments[i] == QLatin1String("--hold-part") && i + 1 < arguments.size()) {
            screenshots.holdPart(arguments[++i]);
            continue;
        }
        if (arguments[i] == QLatin1String("--part-fault") && i + 2 < arguments.size()) {
            const QString file = arguments[i + 1];
            const int status = arguments[i + 2].toInt();
            i += 2;
            screenshots.failPart(file, status, times(i));
            continue;
        }
        if (arguments[i] != QLatin1String("--fault") || i + 3 >= arguments.size()) {
            std::fprintf(stderr, "orv-asc-standin: unexpected argument %s\n", qPrintable(arguments[i]));
            return 2;
        }
        const std::string method = arguments[i + 1].toStdString();
        const std::string path = arguments[i + 2].toStdString();
        const int status = arguments[i + 3].toInt();
        i += 3;
        const int count = times(i);
        const FakeASCServer::Answer answer = status == 0     ? FakeASCServer::dropped()
                                             : status == 403 ? FakeASCServer::error(403, "FORBIDDEN_ERROR")
                                                             : FakeASCServer::error(status);
        listing.fault(server, method, path, answer, count);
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
