// bench/listing-fix: the listing-fix engine at a large listing's size. A source of 39 locales on two
// platforms with 4,000-character descriptions; requests for every field and locale; planning,
// completion and a word diff of every change, plus one diff of two unrelated 4,000-character texts.
// The reference decodes the same listing JSON and NFC-normalises every text once. Medians of 9 runs.
// Last line: listing-fix plan_ms=<x> diff_ms=<d> reference_ms=<y>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "BenchWords.h"
#include "app/Models/Listing/ListingFixDiff.h"
#include "app/Models/Listing/ListingFixPlanning.h"

using namespace orv;

namespace {

// The listing and the requests both loop over this count, so each request names a locale that the
// source holds, from l0-XX to l38-XX.
constexpr int kLocales = 39;
// An odd count gives the median a true middle run: 9 / 2 is 4, the fifth smallest time.
constexpr int kRuns = 9;

// The keys written here must match the ones localization() and sourceOf() look up. A key spelt
// differently would raise no error there: the field would just come out unset or empty.
QJsonObject listingJSON() {
    QJsonObject versions;
    QJsonArray infos;
    for (int l = 0; l < kLocales; ++l)
        infos.append(QJsonObject{{"locale", QString("l%1-XX").arg(l)},
                                 {"resourceID", QString("info-%1").arg(l)},
                                 {"name", words(l, 28)},
                                 {"subtitle", words(l + 1, 28)}});
    // Both platforms carry the same texts for a locale. Only the resource IDs tell them apart,
    // such as IOS-0 and MAC_OS-0.
    for (const QString& platform : {QString("IOS"), QString("MAC_OS")}) {
        QJsonArray localizations;
        for (int l = 0; l < kLocales; ++l)
            localizations.append(QJsonObject{{"locale", QString("l%1-XX").arg(l)},
                                             {"resourceID", QString("%1-%2").arg(platform).arg(l)},
                                             {"description", words(l * 3, 4000)},
                                             {"keywords", words(l, 95).replace(' ', ',')},
                                             {"promotionalText", words(l + 2, 160)},
                                             {"whatsNew", words(l + 5, 900)}});
        versions.insert(platform,
                        QJsonObject{{"versionID", platform + "-v"}, {"localizations", localizations}});
    }
    return QJsonObject{{"primaryLocale", "l0-XX"}, {"appInfo", infos}, {"versions", versions}};
}

ListingFix::Localization localization(const QJsonObject& object) {
    ListingFix::Localization l;
    l.locale = object["locale"].toString();
    l.resourceID = object["resourceID"].toString();
    // Keeps a missing key apart from an empty text. An appInfo object has only name and subtitle,
    // so its other four fields stay nullopt, and a version's object leaves name and subtitle
    // nullopt in the same way.
    const auto text = [&](const char* key) -> std::optional<QString> {
        if (!object.contains(key)) return std::nullopt;
        return object[key].toString();
    };
    l.name = text("name");
    l.subtitle = text("subtitle");
    l.description = text("description");
    l.keywords = text("keywords");
    l.promotionalText = text("promotionalText");
    l.whatsNew = text("whatsNew");
    return l;
}

// Runs inside the timed planning part, so plan_ms includes decoding the JSON, just as the
// reference does. The app name, the editable flags and the version string are set here because the
// JSON has no keys for them.
ListingFix::Source sourceOf(const QByteArray& json) {
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    ListingFix::Source source;
    source.appName = "Bench";
    source.primaryLocale = root["primaryLocale"].toString();
    ListingFix::Record info;
    info.editable = true;
    for (const auto& value : root["appInfo"].toArray())
        info.localizations.append(localization(value.toObject()));
    source.appInfo = info;
    const QJsonObject versions = root["versions"].toObject();
    for (auto it = versions.begin(); it != versions.end(); ++it) {
        ListingFix::Record record;
        record.editable = true;
        record.versionID = it.value().toObject()["versionID"].toString();
        record.versionString = "2.0";
        for (const auto& value : it.value().toObject()["localizations"].toArray())
            record.localizations.append(localization(value.toObject()));
        source.versions.insert(it.key(), record);
    }
    return source;
}

// Takes a copy because sorting reorders the values. The list must not be empty, and with an even
// count the result is the upper of the two middle values.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // Encoded once before the runs, so the reference and the planning decode the same bytes and
    // neither pays for making them.
    const QByteArray json = QJsonDocument(listingJSON()).toJson(QJsonDocument::Compact);

    // Each locale gets name, subtitle and four fields on each of two platforms: 2 + 2 * 4 = 10
    // requests, so 39 locales make 390. Name and subtitle have no platform in their target, as
    // they belong to appInfo and not to a version.
    QList<ListingFix::Request> requests;
    for (int l = 0; l < kLocales; ++l) {
        const QString locale = QString("l%1-XX").arg(l);
        requests.append(
            {{ListingFix::Field::name, locale, std::nullopt}, ListingFix::Edit::replace(words(l + 9, 28))});
        // This edit carries no text of its own. The timed loop supplies one for each target that
        // plan() returns in its writing list.
        requests.append({{ListingFix::Field::subtitle, locale, std::nullopt},
                         ListingFix::Edit::write(ListingFix::Writing::fill())});
        for (const QString& platform : {QString("IOS"), QString("MAC_OS")}) {
            // Two edits are joined into one request, so each keyword target still appears once in
            // the list.
            requests.append({{ListingFix::Field::keywords, locale, platform},
                             ListingFix::Edit::all({ListingFix::Edit::removeRepeats({"photo", "edit"}),
                                                    ListingFix::Edit::tidyKeywordSpaces()})});
            requests.append({{ListingFix::Field::promotionalText, locale, platform},
                             ListingFix::Edit::replace(words(l + 4, 160))});
            requests.append({{ListingFix::Field::whatsNew, locale, platform},
                             ListingFix::Edit::replace(words(l + 6, 900))});
            requests.append({{ListingFix::Field::description, locale, platform},
                             ListingFix::Edit::correct({{"light", "lite", std::nullopt},
                                                        {"tone", "tones", QString("tone quick")}})});
        }
    }
    std::vector<double> reference, plan, diff;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QJsonObject root = QJsonDocument::fromJson(json).object();
        qsizetype characters = 0;
        // Covers every value of the object, so the locale and resource ID strings are normalised
        // and counted along with the texts.
        const auto normalise = [&](const QJsonObject& object) {
            for (auto it = object.begin(); it != object.end(); ++it)
                characters += it.value().toString().normalized(QString::NormalizationForm_C).size();
        };
        for (const auto& value : root["appInfo"].toArray()) normalise(value.toObject());
        const QJsonObject versions = root["versions"].toObject();
        for (auto it = versions.begin(); it != versions.end(); ++it)
            for (const auto& value : it.value().toObject()["localizations"].toArray())
                normalise(value.toObject());
        reference.push_back(timer.nsecsElapsed() / 1e6);
        // Using the sum keeps the normalised results in use, and a zero means that no text was
        // read, in which case the timing would be worthless.
        if (characters == 0) return 1;

        timer.restart();
        const ListingFix::Source source = sourceOf(json);
        const auto planned = ListingFixPlanning::plan(requests, source);
        QHash<ListingFix::Target, QString> written;
        // Stands in for the written answers, with the same text for each target. complete() needs
        // them together with the plan and the source it was made from.
        for (const auto& request : planned.writing) written.insert(request.target, words(7, 29));
        const auto completed = ListingFixPlanning::complete(planned, written, source);
        // Counts the segments of both sides over all changes. The diffs run before the clock is
        // read, so plan_ms covers decoding, planning, completion and these diffs, while diff_ms is
        // only for the unrelated pair below.
        qsizetype segments = 0;
        for (const ListingFix::Change& change : completed.changes) {
            const auto [before, after] = ListingFixDiff::segments(change.before, change.after);
            segments += before.size() + after.size();
        }
        plan.push_back(timer.nsecsElapsed() / 1e6);
        if (segments == 0) return 1;

        timer.restart();
        QString a, b;
        // Whole words are added until the length reaches 4,000, which can overshoot: alpha0 to
        // alpha456 with their spaces make 70 + 720 + 357 * 9 = 4,003 characters. left(4000) then
        // trims both texts to the same length. Building them is part of diff_ms.
        for (int i = 0; a.size() < 4000; ++i) a += QString("alpha%1 ").arg(i);
        for (int i = 0; b.size() < 4000; ++i) b += QString("beta%1, ").arg(i);
        const auto unrelated = ListingFixDiff::segments(a.left(4000), b.left(4000));
        diff.push_back(timer.nsecsElapsed() / 1e6);
        // Two texts with no word in common must still give segments for the first side, so an
        // empty list ends the bench with a failure code.
        if (unrelated.first.isEmpty()) return 1;
    }
    std::printf("listing-fix plan_ms=%.1f diff_ms=%.1f reference_ms=%.1f\n", median(plan), median(diff),
                median(reference));
    return 0;
}
