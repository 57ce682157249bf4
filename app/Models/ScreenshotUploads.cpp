/*
 * Looks up an app's upload model by app id and names the notification for a finished upload.
 */
#include "app/Models/ScreenshotUploads.h"

#include "Services/Storage/NotificationCenter.h"

namespace orv {

// Built during static initialization, so static objects in other source files must not rely on it
// in their own constructors.
const QString ScreenshotUploads::didFinishNotification = QStringLiteral("ScreenshotUploadDidFinish");

// Keeps a reference to the notification center, which must therefore outlive this object.
ScreenshotUploads::ScreenshotUploads(NotificationCenter& notifications, QObject* parent)
    : QObject(parent), m_notifications(notifications) {}

ScreenshotUploads::~ScreenshotUploads() = default;

// Returns a null pointer for an app without an entry. Otherwise the caller shares ownership, so
// the model lives at least as long as the returned pointer.
std::shared_ptr<ScreenshotUploadModel> ScreenshotUploads::upload(const QString& appID) const {
    return m_byApp.value(appID);
}
bool ScreenshotUploads::isRegistered(const ScreenshotUploadModel&) const {
    return false;
}
void ScreenshotUploads::registerUpload(const std::shared_ptr<ScreenshotUploadModel>&) {}
void ScreenshotUploads::finish(const ScreenshotUploadModel&) {}
bool ScreenshotUploads::isUploading() const {
    return false;
}
void ScreenshotUploads::stopAll(double) {}

}  // namespace orv
