/*
 * Holds the state of a form that adds a version: the typed text, the versions that already exist
 * and a phase. createVersion() trims the text, moves the phase to creating, prepares the call on
 * the calling thread and runs it on a worker. An error ends in the failed phase with a message,
 * while success is reported through onClose and leaves the phase at creating.
 */
#include "app/Models/ListingNewVersionModel.h"

#include <algorithm>

#include "Model/Insights/ListingText.h"
#include "app/Models/WorkerCall.h"

namespace orv {

ListingNewVersionModel::ListingNewVersionModel(const TrackedApp& app, const QString& platform,
                                               const QList<ListingVersion>& versions, Environment environment,
                                               QObject* parent)
    : QObject(parent),
      m_app(app),
      m_platform(platform),
      m_versions(versions),
      m_versionString(ListingVersion::suggestedNextVersionString(versions).value_or(QString())),
      m_environment(std::move(environment)) {}

ListingNewVersionModel::~ListingNewVersionModel() {
    m_cancel.cancel();
}

void ListingNewVersionModel::setVersionString(const QString& text) {
    if (text == m_versionString) return;
    m_versionString = text;
    Q_EMIT versionStringChanged();
}

void ListingNewVersionModel::setPhase(const Phase& phase) {
    if (phase == m_phase) return;
    m_phase = phase;
    Q_EMIT phaseChanged();
}

std::optional<QString> ListingNewVersionModel::copySourceVersion() const {
    if (m_versions.isEmpty()) return std::nullopt;
    QList<ListingVersion> sorted = m_versions;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.isNewer(b); });
    const auto live =
        std::find_if(sorted.cbegin(), sorted.cend(), [](const ListingVersion& v) { return v.isLive(); });
    return live != sorted.cend() ? live->versionString : sorted.first().versionString;
}

// Compares parsed components rather than the raw text, and skips versions without a string. Blank
// input counts as unused here because canCreate() rejects it separately.
bool ListingNewVersionModel::isUsedVersionString() const {
    const QString typed = ListingText::trimmedSpaces(m_versionString);
    if (typed.isEmpty()) return false;
    const QStringList components = ListingVersion::versionComponents(typed);
    return std::any_of(m_versions.cbegin(), m_versions.cend(), [&](const ListingVersion& version) {
        return version.versionString &&
               ListingVersion::versionComponents(*version.versionString) == components;
    });
}

bool ListingNewVersionModel::canCreate() const {
    // The creating phase blocks a second request while one runs, whereas a failed phase allows
    // another try.
    return m_phase.kind != Phase::Kind::creating && !ListingText::trimmedSpaces(m_versionString).isEmpty() &&
           !isUsedVersionString();
}

void ListingNewVersionModel::createVersion() {
    if (!canCreate()) return;
    // This trimmed copy is used for the request and for onClose, so typing during the creation
    // affects neither.
    const QString versionString = ListingText::trimmedSpaces(m_versionString);
    setPhase({Phase::Kind::creating, {}});
    const auto fail = [this](const std::exception_ptr& error) {
        setPhase({Phase::Kind::failed,
                  m_environment.errorMessage
                      ? m_environment.errorMessage(error, QStringLiteral("a refused new version"))
                      : QStringLiteral("Couldn’t add the version.")});
    };
    Create create;
    try {
        create = m_environment.prepareCreate();
    } catch (...) {
        const auto error = std::current_exception();
        // A failure to prepare is queued, so the failed phase arrives after createVersion() has
        // returned, as it does for an error from the worker.
        QMetaObject::invokeMethod(
            this, [fail, error] { fail(error); }, Qt::QueuedConnection);
        return;
    }
    const qsw::CancelToken cancel = m_cancel;
    runOnWorker<bool>(
        this,
        [create, versionString, cancel] {
            create(versionString, cancel);
            return true;
        },
        [this, fail, versionString](WorkerOutcome<bool> outcome) {
            if (outcome.error) {
                fail(outcome.error);
                return;
            }
            if (m_environment.usage)
                m_environment.usage(
                    QStringLiteral("Listing.versionCreated"),
                    {{QStringLiteral("platform"), m_platform},
                     {QStringLiteral("demo"),
                      m_app.isDemo.value_or(false) ? QStringLiteral("true") : QStringLiteral("false")}});
            // onClose comes last, so nothing here touches the model after the handler has run.
            if (onClose) onClose(versionString);
        });
}

}  // namespace orv
