/*
 * Holds one upload model per app id and passes on the end of its run. `registerUpload` and
 * `finish` change the map and then emit `changed`, so listeners already see the new state;
 * `stopAll` stops the models but leaves their entries in place.
 */
#include "app/Models/Screenshots/ScreenshotUploads.h"

#include <QDeadlineTimer>
#include <algorithm>

#include "utils/Dispatch.h"

namespace orv {

ScreenshotUploads::ScreenshotUploads(QObject* parent) : QObject(parent) {}

ScreenshotUploads::~ScreenshotUploads() = default;

std::shared_ptr<ScreenshotUploadModel> ScreenshotUploads::upload(const QString& appID) const {
    return m_byApp.value(appID);
}

bool ScreenshotUploads::isRegistered(const ScreenshotUploadModel& model) const {
    // Compares addresses, so another model for the same app does not pass.
    const auto registered = m_byApp.constFind(model.app().id);
    return registered != m_byApp.cend() && registered->get() == &model;
}

void ScreenshotUploads::registerUpload(const std::shared_ptr<ScreenshotUploadModel>& model) {
    if (!model) return;
    const QString appID = model->app().id;
    const std::shared_ptr<ScreenshotUploadModel> previous = m_byApp.value(appID);
    // One connection however often the model is registered; the notice names the app alone.
    disconnect(model.get(), &ScreenshotUploadModel::uploadFinished, this, nullptr);
    connect(model.get(), &ScreenshotUploadModel::uploadFinished, this,
            [this, appID] { qsw::runCallback("upload observer", [&] { Q_EMIT uploadDidFinish(appID); }); });
    // Registering the same model again must not reach the cancel below, which would hit the very
    // run being registered.
    if (previous == model) return;
    if (previous) previous->cancel();
    m_byApp.insert(appID, model);
    Q_EMIT changed();
}

void ScreenshotUploads::finish(const ScreenshotUploadModel& model) {
    if (!isRegistered(model)) return;
    // A running upload keeps its entry, so it can still be found and stopped.
    if (model.phase() == ScreenshotUploadModel::Phase::uploading) return;
    // Kept alive until the entry is gone: the registry may hold the model's last reference.
    const std::shared_ptr<ScreenshotUploadModel> kept = m_byApp.take(model.app().id);
    kept->cancel();
    Q_EMIT changed();
}

bool ScreenshotUploads::isUploading() const {
    return std::any_of(m_byApp.cbegin(), m_byApp.cend(), [](const auto& model) {
        return model->phase() == ScreenshotUploadModel::Phase::uploading;
    });
}

void ScreenshotUploads::stopAll(double seconds) {
    // Negative input becomes 0, because `QDeadlineTimer` takes -1 ms as never expiring.
    const QDeadlineTimer deadline(qint64(std::max(0.0, seconds) * 1000));
    // A first round without waiting tells each model to stop before time is spent on any one of
    // them.
    for (const auto& model : m_byApp) model->abort(0);
    // The waits share one deadline: of 5 seconds, if the first model takes 3, the next gets 2.
    for (const auto& model : m_byApp) model->abort(double(deadline.remainingTime()) / 1000);
}

}  // namespace orv
