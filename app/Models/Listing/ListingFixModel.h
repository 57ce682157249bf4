#pragma once
// The model behind the sheet of suggested listing changes: it reads the listing, turns the fix
// requests of an insight card, a chat proposal or the editor's draft into before-and-after changes,
// has the user's AI tool write the texts that need new wording (batches side by side, answers taken
// in batch order), lets the user leave changes out, reword them or restore the suggestion, and
// saves the included changes (one PATCH per localisation, one save at a time; then the agent reads
// the saved parts again) or copies them.
//
// apply() is the only road to App Store Connect. A failed or partial save keeps every change, its
// wording and its suggestion; the next apply() sends only the unsaved ones.
//
// Lives on the main thread; each signal fires only when its value really changed. I/O comes in as
// the Environment's closures (from main(), or tests): the listing read and the save are prepared on
// the main thread (account and key checks, which may throw) and run on a worker; the AI runs answer
// once on the main thread. A superseded load's answers are dropped; a model destroyed meanwhile
// drops every answer.
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Listing/ListingFix.h"
#include "Services/AI/AIOneShot.h"
#include "app/Models/Listing/ListingEdit.h"
#include "app/Models/Listing/ListingFixProposal.h"
#include "app/Models/Listing/ListingFixTranslations.h"
#include "utils/CancelToken.h"

namespace orv {

class ListingFixModel : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { loading, failed, ready, applying, applied };
        Kind kind = Kind::loading;
        QString text;  // loading and failed
        bool operator==(const Phase&) const = default;
        static Phase loading(const QString& text) { return {Kind::loading, text}; }
        static Phase failed(const QString& text) { return {Kind::failed, text}; }
        static Phase ready() { return {Kind::ready, {}}; }
    };

    using Read = std::function<ListingFix::Source(const qsw::CancelToken&)>;
    // Change id -> failure message; a change without an entry was saved.
    using Save =
        std::function<QMap<QString, QString>(const QList<ListingFix::Change>&, const qsw::CancelToken&)>;
    using AIDone = std::function<void(std::optional<AIOneShot::Outcome>)>;

    struct Environment {
        // Main thread, may throw (no account, no listing key): the blocking read for a worker.
        std::function<Read()> prepareRead;
        // Runs one prompt; answers once, on the main thread, unless `context` is gone; none when no
        // AI tool can be run.
        std::function<void(const QString& prompt, QObject* context, AIDone done)> write;
        // Main thread, may throw: the blocking save for a worker.
        std::function<Save()> prepareSave;
        // The user's text for an error (a key refusal also starts the key re-test).
        std::function<QString(const std::exception_ptr& error, const QString& reason)> errorMessage;
        // Starts the key re-test of the app's account, not awaited.
        std::function<void(const QString& reason)> recheckKey;
        // Asks the agent to read the app info (when `names`) and then each version again.
        std::function<void(const QString& appID, bool names, const QStringList& versionIDs)> refreshListing;
        // A usage signal by name; the sender adds "onboarding" and drops it when analytics is off.
        std::function<void(const QString& signal, const QMap<QString, QString>& parameters)> usage;
        std::function<void(const QString& text)> copyText;
    };

    static constexpr int writingBudget = 6000;

    // An insight card's changes; `clearing` when the card clears once they are live.
    static ListingFixModel* forInsight(const TrackedApp& app, const Insight& insight, bool clearing,
                                       Environment environment, QObject* parent = nullptr);
    static ListingFixModel* forProposal(const TrackedApp& app, const ListingFixProposal& proposal,
                                        Environment environment, QObject* parent = nullptr);
    // The editor's draft, reviewed against the source it read (not read again).
    static ListingFixModel* forEdit(const TrackedApp& app, const ListingEdit& edit,
                                    const ListingFix::Source& source, Environment environment,
                                    QObject* parent = nullptr);
    ~ListingFixModel() override;

    const TrackedApp& app() const { return m_app; }
    const QString& title() const { return m_title; }
    const QString& origin() const { return m_origin; }
    bool fromClearingCard() const { return m_fromClearingCard; }
    const std::optional<QString>& authoredLocale() const { return m_authoredLocale; }

    const Phase& phase() const { return m_phase; }
    const QList<ListingFix::Change>& changes() const { return m_changes; }
    const QList<ListingFix::Target>& alreadyFixed() const { return m_alreadyFixed; }
    const QList<ListingFix::Target>& leftOut() const { return m_leftOut; }
    const std::optional<QString>& writingFailure() const { return m_writingFailure; }
    const QMap<QString, QString>& saveFailures() const { return m_saveFailures; }
    const QSet<QString>& saved() const { return m_saved; }
    bool didCopy() const { return m_didCopy; }
    const QMap<QString, QString>& suggested() const { return m_suggested; }
    const QSet<QString>& excluded() const { return m_excluded; }
    const std::optional<ListingFix::Source>& source() const { return m_source; }
    // Translations into the primary language; made by the first load, replaced only when a later
    // load finds another primary language. Owned by the model.
    ListingFixTranslations* translations() const { return m_translations; }

    void load();
    QList<ListingFix::Change> savableChanges() const;
    QList<ListingFix::Change> includedChanges() const;
    bool hasSavableChanges() const;
    bool willClearCard() const;
    std::optional<QString> goLiveNote() const;
    bool leftOutNotice() const;
    bool canGoBack() const;
    bool isReworded(const ListingFix::Change& change) const;
    void setIncluded(bool included, const QString& changeID);
    void setWording(const QString& text, const QString& changeID);
    void restoreSuggestion(const QString& changeID);

    // Saves the included savable changes not saved yet, one at a time; nothing while a save runs,
    // without such changes, or when one is over its field's limit.
    void apply();
    void copyToClipboard();

Q_SIGNALS:
    // The sheet asks to close, or (offered only while someone listens) to go back to its editor.
    void closed();
    void backRequested();
    void phaseChanged();
    void changesChanged();
    void alreadyFixedChanged();
    void leftOutChanged();
    void writingFailureChanged();
    void saveFailuresChanged();
    void savedChanged();
    void didCopyChanged();
    void suggestedChanged();
    void excludedChanged();
    void sourceChanged();
    void translationsChanged();

private:
    using Requests = std::function<QList<ListingFix::Request>(const ListingFix::Source&)>;
    ListingFixModel(const TrackedApp& app, QString title, QString origin, bool clearing, Requests requests,
                    Environment environment, QObject* parent);

    template <typename T>
    void set(T& field, const T& value, void (ListingFixModel::*changed)()) {
        if (field == value) return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    void setPhase(const Phase& phase) { set(m_phase, phase, &ListingFixModel::phaseChanged); }
    void sourceRead(quint64 generation, const ListingFix::Source& source);
    void finish(quint64 generation, const ListingFix::Source& source,
                const QList<ListingFix::Request>& requests,
                const QHash<ListingFix::Target, QString>& written);
    void saveDone(const QList<ListingFix::Change>& sent, const QMap<QString, QString>& failures);
    bool showsPlatform() const;
    QString demoText() const;

    TrackedApp m_app;
    QString m_title;
    QString m_origin;
    bool m_fromClearingCard = false;
    Requests m_requests;
    std::optional<QString> m_authoredLocale;
    std::optional<ListingFix::Source> m_givenSource;
    Environment m_environment;

    Phase m_phase = Phase::loading(QStringLiteral("Reading your listing from App Store Connect…"));
    QList<ListingFix::Change> m_changes;
    QList<ListingFix::Target> m_alreadyFixed;
    QList<ListingFix::Target> m_leftOut;
    std::optional<QString> m_writingFailure;
    QMap<QString, QString> m_saveFailures;
    QSet<QString> m_saved;
    bool m_didCopy = false;
    QMap<QString, QString> m_suggested;
    QSet<QString> m_excluded;
    std::optional<ListingFix::Source> m_source;
    ListingFixTranslations* m_translations = nullptr;

    quint64 m_generation = 0;
    bool m_saving = false;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
