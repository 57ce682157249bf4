#pragma once
// Helpers of the Listing tab's suites and pictures: the page model's environment over one snapshot, a
// translator that can translate any pair once it has downloaded it, and an upload model brought to
// the review of what it found.
#include <QMetaObject>
#include <QStringList>
#include <functional>

#include "app/Models/Common/Translator.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Models/Listing/ListingScreenshotsModel.h"
#include "app/Models/Screenshots/ScreenshotUploadModel.h"
#include "support/TestSupport.h"

namespace orvtest {

// The page model's environment that reads `snapshot` (none: no listing) at once and whose refresh
// never answers; the suite adds the rest.
inline orv::ListingModel::Environment readingListing(const std::optional<orv::ListingSnapshot>& snapshot) {
    orv::ListingModel::Environment env;
    env.loadSnapshot = [snapshot](const QString&, QObject*, const qsw::CancelToken&, auto done) {
        done(snapshot);
    };
    env.refreshListing = [](const QString&, QObject*, orv::ListingModel::ReadDone) {};
    return env;
}

// The screenshots of a listing whose version has the `localizations` (locale -> localisation id):
// each localisation's sets are `sets(localisation id, the read's token)`, asked on the worker.
inline orv::ListingScreenshotsModel::Environment readingScreenshots(
    const QMap<QString, QString>& localizations,
    std::function<QList<orv::ListingScreenshotSet>(const QString& localizationID, const qsw::CancelToken&)>
        sets) {
    orv::ListingScreenshotsModel::Environment env;
    env.readLocalizationIDs = [localizations](const orv::TrackedApp&, const QString&) {
        return [localizations](const qsw::CancelToken&) { return localizations; };
    };
    env.readSets = [sets](const orv::TrackedApp&, const QString& id) {
        return [sets, id](const qsw::CancelToken& token) { return sets(id, token); };
    };
    return env;
}

// Answers every pair as `supported`, on a later turn of the event loop; the subclass translates.
class SupportedTranslator : public orv::Translator {
public:
    void availability(const QString&, const QString&, QObject* context,
                      std::function<void(Availability)> done) override {
        QMetaObject::invokeMethod(
            context, [done] { done(Availability::supported); }, Qt::QueuedConnection);
    }
};

// Reads the version's screenshots, loads `folder` and waits until both are shown for review.
[[nodiscard]] inline bool loadForReview(orv::ScreenshotUploadModel& model, const QString& folder) {
    model.readCurrentScreenshots();
    model.load({folder});
    return waitUntil([&] {
        return model.phase() == orv::ScreenshotUploadModel::Phase::reviewing &&
               model.currentRead().kind == orv::ScreenshotUploadModel::CurrentRead::Kind::read;
    });
}

}  // namespace orvtest
