/*
 * Keeps a typed version string and checks it against the list of versions given at construction,
 * which stays fixed for the model's life. canCreate() combines the phase, the trimmed text and
 * isUsedVersionString(), and createVersion() relies on it before it starts the request through
 * ListingSheetCalls::create. The outcome comes back as closed() or as the failed phase with a
 * message.
 */
#include "app/Models/Listing/ListingNewVersionModel.h"

#include <algorithm>

#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingSheetCalls.h"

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

// Sorts a copy with isNewer() and takes the first live version, or the first of all when none is
// live. With 2.1 in preparation, 2.0 live and 1.9 live, sorted in that order, the result is 2.0.
// The result is also empty when the chosen version has no version string.
std::optional<QString> ListingNewVersionModel::copySourceVersion() const {
    if (m_versions.isEmpty()) return std::nullopt;
    QList<ListingVersion> sorted = m_versions;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.isNewer(b); });
    const auto live =
        std::find_if(sorted.cbegin(), sorted.cend(), [](const ListingVersion& v) { return v.isLive(); });
    return live != sorted.cend() ? live->versionString : sorted.first().versionString;
}

// Compares parsed components instead of raw text, so two spellings that parse alike count as the
// same version. Blank text isn't "used"; canCreate() rejects it with a test of its own. Versions
// without a string are passed over.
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
    return m_phase.kind != Phase::Kind::creating && !ListingText::trimmedSpaces(m_versionString).isEmpty() &&
           !isUsedVersionString();
}

void ListingNewVersionModel::createVersion() {
    if (!canCreate()) return;
    // The trimmed copy is what gets sent and reported by closed(), even if the text is edited
    // meanwhile.
    const QString versionString = ListingText::trimmedSpaces(m_versionString);
    // Moving to creating first makes canCreate() false, which keeps a second request from
    // starting. A failure sets another phase and so allows a retry.
    setPhase({Phase::Kind::creating, {}});
    ListingSheetCalls::Creation creation;
    creation.reason = QStringLiteral("a refused new version");
    creation.fallback = QStringLiteral("Couldn’t add the version.");
    creation.signal = QStringLiteral("Listing.versionCreated");
    creation.parameters = {{QStringLiteral("platform"), m_platform}};
    creation.demo = m_app.isDemo.value_or(false);
    ListingSheetCalls::create(
        this,
        [this, versionString]() -> ListingSheetCalls::Work {
            const Create create = m_environment.prepareCreate();
            // The worker's function owns its copies and doesn't touch the model.
            return [create, versionString](const qsw::CancelToken& cancel) { create(versionString, cancel); };
        },
        m_cancel, creation, m_environment.errorMessage, m_environment.usage,
        [this, versionString] { Q_EMIT closed(versionString); },
        [this](const QString& message) {
            setPhase({Phase::Kind::failed, message});
        });
}

}  // namespace orv
