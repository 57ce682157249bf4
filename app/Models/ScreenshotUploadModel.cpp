/*
 * Keeps the app, version, work directory and environment given at construction and passes changes
 * of the screenshot choices and the selected display type on to set, while the other methods
 * return fixed empty, zero or false values or do nothing.
 */
#include "app/Models/ScreenshotUploadModel.h"

namespace orv {

// The class itself only declares this type. Completing it here, ahead of the destructor, makes it
// a complete type for the code below.
struct ScreenshotUploadModel::Run {};

// Takes its arguments by value and moves them into the fields, so a caller can hand over
// temporaries without a further copy. A parent, when given, deletes the model under the usual
// QObject rule.
ScreenshotUploadModel::ScreenshotUploadModel(TrackedApp app, Version version, QString workDirectory,
                                             Environment environment, QObject* parent)
    : QObject(parent),
      m_app(std::move(app)),
      m_version(std::move(version)),
      m_workDirectory(std::move(workDirectory)),
      m_environment(std::move(environment)) {}

// Defaulted here and not in the class, so the fields are destroyed at a point where Run is
// complete.
ScreenshotUploadModel::~ScreenshotUploadModel() = default;

QString ScreenshotUploadModel::workRoot() {
    return {};
}
QString ScreenshotUploadModel::newWorkDirectory() {
    return {};
}
void ScreenshotUploadModel::sweepWorkRoot(const QStringList&) {}
void ScreenshotUploadModel::setChoices(const QMap<QString, QStringList>& choices) {
    set(m_choices, choices);
}
// nullopt is a valid argument and leaves no display type selected.
void ScreenshotUploadModel::setSelectedDisplayType(const std::optional<QString>& displayType) {
    set(m_selectedDisplayType, displayType);
}
QString ScreenshotUploadModel::title() const {
    return {};
}
QStringList ScreenshotUploadModel::locales() const {
    return {};
}
void ScreenshotUploadModel::readCurrentScreenshots() {}
void ScreenshotUploadModel::load(const QStringList&) {}
void ScreenshotUploadModel::rebuildPlan() {}
std::optional<QString> ScreenshotUploadModel::reviewText() const {
    // nullopt says that there is no text, which callers can tell apart from an empty string.
    return std::nullopt;
}
bool ScreenshotUploadModel::canUpload() const {
    return false;
}
void ScreenshotUploadModel::close() {}
void ScreenshotUploadModel::cancel() {}
void ScreenshotUploadModel::upload() {}
void ScreenshotUploadModel::stop() {}
void ScreenshotUploadModel::abort(double) {}
int ScreenshotUploadModel::sentTotal() const {
    return 0;
}
int ScreenshotUploadModel::toSendTotal() const {
    return 0;
}
QString ScreenshotUploadModel::progressText() const {
    return {};
}
QStringList ScreenshotUploadModel::summary() const {
    return {};
}
bool ScreenshotUploadModel::isFinished() const {
    return false;
}
QString ScreenshotUploadModel::stoppedLine() {
    return {};
}
QString ScreenshotUploadModel::goneLocaleText() {
    return {};
}
void ScreenshotUploadModel::deleteWorkDirectory() const {}
void ScreenshotUploadModel::runRows() {}
void ScreenshotUploadModel::startRow(const ScreenshotUploadPlan::Row&) {}
void ScreenshotUploadModel::applyStage(const QString&, const ScreenshotSyncStage&) {}
void ScreenshotUploadModel::rowEnded(const QString&, const ScreenshotSyncOutcome&) {}
void ScreenshotUploadModel::finishRun() {}
void ScreenshotUploadModel::endRun() {}

}  // namespace orv
