#pragma once
// The model behind the sheet that adds a language to one version of an app's listing: the user
// picks one of the App Store locales the version lacks and confirms the app name for it; the model
// makes the locale exist in App Store Connect (the app-info localisation with the name when it is
// missing, then the version localisation) and closes the sheet with the new locale.
//
// Main thread; each signal fires only when its value really changed. The write is prepared on the
// main thread (account and key checks, which may throw) and runs on a worker.
#include <QMap>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingSnapshot.h"
#include "utils/CancelToken.h"

namespace orv {

class ListingNewLanguageModel : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { failed, ready, creating };
        Kind kind = Kind::ready;
        QString message;
        bool operator==(const Phase&) const = default;
    };
    using Create = std::function<void(const QString& locale, const QString& name, const qsw::CancelToken&)>;

    struct Environment {
        // Main thread, may throw: the blocking write for a worker (ASCServerInterface::addLanguage).
        std::function<Create(const QString& versionID)> prepareCreate;
        std::function<QString(const std::exception_ptr& error, const QString& reason)> errorMessage;
        std::function<void(const QString& signal, const QMap<QString, QString>& parameters)> usage;
    };

    ListingNewLanguageModel(const TrackedApp& app, const ListingSnapshot& snapshot,
                            const ListingVersion& version, Environment environment,
                            QObject* parent = nullptr);
    ~ListingNewLanguageModel() override;

    // The 50 App Store locale codes, in App Store Connect's order.
    static const QStringList& appStoreLocales();
    // The table's codes not in `existing` (ignoring case), by their English names.
    static QStringList availableLocales(const QStringList& existing);
    // Whether availableLocales(existing) has any, without naming and sorting them.
    static bool hasAvailableLocale(const QStringList& existing);

    const QString& locale() const { return m_locale; }
    const QString& name() const { return m_name; }
    const Phase& phase() const { return m_phase; }
    const QStringList& existing() const { return m_existing; }
    std::optional<QString> existingName(const QString& locale) const;
    QString title() const;
    void setLocale(const QString& locale);
    void setName(const QString& name);
    bool canCreate() const;
    void createLanguage();

Q_SIGNALS:
    // The sheet closes, with the locale it added, or none.
    void closed(const std::optional<QString>& locale);
    void localeChanged();
    void nameChanged();
    void phaseChanged();

private:
    QString suggestedName(const QString& locale) const;
    void setPhase(const Phase& phase);

    TrackedApp m_app;
    QString m_platform;
    QString m_versionID;
    std::optional<QString> m_versionString;
    QStringList m_existing;
    QMap<QString, QString> m_names;
    std::optional<QString> m_primaryName;
    QString m_locale;
    QString m_name;
    Phase m_phase;
    Environment m_environment;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
