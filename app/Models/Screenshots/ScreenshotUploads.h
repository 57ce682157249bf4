#pragma once
// The screenshot upload of each app, kept alive and findable after its sheet has closed: the Listing
// tab follows it in its upload box and refreshes the listing when it ends, a second upload of the
// same app is refused meanwhile, and quitting asks first while one is sending. At most one model per
// app, told apart by identity, not content. The end of a registered model's run is announced by
// uploadDidFinish with the app's id.
//
// main() makes the one registry and hands it down. Main thread; changed() fires (at once) when an
// entry of byApp() is added, replaced or removed.
#include <QMap>
#include <QObject>
#include <QString>
#include <memory>

#include "app/Models/Screenshots/ScreenshotUploadModel.h"

namespace orv {

class ScreenshotUploads : public QObject {
    Q_OBJECT

public:
    explicit ScreenshotUploads(QObject* parent = nullptr);
    ~ScreenshotUploads() override;

    // App id -> its registered upload.
    const QMap<QString, std::shared_ptr<ScreenshotUploadModel>>& byApp() const { return m_byApp; }
    // The model registered for the app, or null.
    std::shared_ptr<ScreenshotUploadModel> upload(const QString& appID) const;
    // Whether this very model is the one registered for its app.
    bool isRegistered(const ScreenshotUploadModel& model) const;
    // Makes the model its app's registered upload: a different model registered before is cancelled
    // (its work folder goes unless it uploads) and dropped; the model's uploadFinished is passed on
    // as uploadDidFinish. Registering the same model again keeps that one connection.
    void registerUpload(const std::shared_ptr<ScreenshotUploadModel>& model);
    // Removes the model once it no longer uploads, deleting its work folder; ignored for a model that
    // is not the registered one or that still uploads.
    void finish(const ScreenshotUploadModel& model);

    // Whether a registered model is uploading now.
    bool isUploading() const;
    // For quitting: every registered run stops at once, cancelling the parts in flight and deleting
    // their reservations; waits up to `seconds` in all.
    void stopAll(double seconds);

Q_SIGNALS:
    void changed();
    // A registered model's run ended.
    void uploadDidFinish(const QString& appID);

private:
    QMap<QString, std::shared_ptr<ScreenshotUploadModel>> m_byApp;
};

}  // namespace orv
