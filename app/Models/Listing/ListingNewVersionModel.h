#pragma once
// The model behind the sheet that adds a new App Store version for one platform: it proposes the
// next version number, says whether the number typed was used before and which version App Store
// Connect copies the description and keywords from, and creates the version with the account's
// listing key.
//
// Main thread; each signal fires only when its value really changed. The request is prepared on the
// main thread (account and key checks, which may throw) and runs on a worker.
#include <QMap>
#include <QObject>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingVersion.h"
#include "utils/CancelToken.h"

namespace orv {

class ListingNewVersionModel : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { ready, creating, failed };
        Kind kind = Kind::ready;
        QString message;
        bool operator==(const Phase&) const = default;
    };
    using Create = std::function<void(const QString& versionString, const qsw::CancelToken&)>;

    struct Environment {
        // Main thread, may throw: the blocking request for a worker (ASCServerInterface::createVersion).
        std::function<Create()> prepareCreate;
        std::function<QString(const std::exception_ptr& error, const QString& reason)> errorMessage;
        std::function<void(const QString& signal, const QMap<QString, QString>& parameters)> usage;
    };

    ListingNewVersionModel(const TrackedApp& app, const QString& platform,
                           const QList<ListingVersion>& versions, Environment environment,
                           QObject* parent = nullptr);
    ~ListingNewVersionModel() override;

    const QString& versionString() const { return m_versionString; }
    void setVersionString(const QString& text);
    const Phase& phase() const { return m_phase; }
    std::optional<QString> copySourceVersion() const;
    bool isUsedVersionString() const;
    bool canCreate() const;
    void createVersion();

Q_SIGNALS:
    // The sheet closes, with the version string it created, or none.
    void closed(const std::optional<QString>& versionString);
    void versionStringChanged();
    void phaseChanged();

private:
    void setPhase(const Phase& phase);

    TrackedApp m_app;
    QString m_platform;
    QList<ListingVersion> m_versions;
    QString m_versionString;
    Phase m_phase;
    Environment m_environment;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
