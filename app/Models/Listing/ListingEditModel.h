#pragma once
// The model behind the listing edit sheet: the texts of one app, platform, version and locale. It
// reads the listing, keeps a draft of the fields that may change (and says why the others cannot),
// offers translation of a primary-language field into the record's other languages on save, asks
// the user's AI tool to write one field at a time (one suggestion at a time; a cancelled one's
// answer never reaches the draft), and hands the draft to a ListingFixModel for review and saving.
// It never writes to App Store Connect itself.
//
// Lives on the main thread; each signal fires only when its value really changed. I/O comes in as
// closures: the read (prepared on the main thread, run on a worker), the AI run, the stored
// snapshot for earlier release notes, and the review model's environment.
#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Listing/ListingFix.h"
#include "Model/Listing/ListingSnapshot.h"
#include "app/Models/Listing/ListingEdit.h"
#include "app/Models/Listing/ListingFixModel.h"

namespace orv {

class ListingEditModel : public QObject {
    Q_OBJECT

public:
    struct Phase {
        enum class Kind { loading, ready, failed };
        Kind kind = Kind::loading;
        QString message;
        bool operator==(const Phase&) const = default;
    };

    struct Environment {
        std::function<ListingFixModel::Read()> prepareRead;
        // purpose "listing-edit", 180 seconds in the application.
        std::function<void(const QString& prompt, QObject* context, ListingFixModel::AIDone done)> write;
        // The stored snapshot of the app's listing, or none.
        std::function<std::optional<ListingSnapshot>()> listing;
        std::function<void(const QString& signal, const QMap<QString, QString>& parameters)> usage;
        std::function<QString(const std::exception_ptr& error, const QString& reason)> errorMessage;
        // What the review model is made with.
        ListingFixModel::Environment review;
    };

    ListingEditModel(const TrackedApp& app, const QString& platform, const std::optional<QString>& versionID,
                     const QString& locale, bool hasAI, Environment environment, QObject* parent = nullptr);
    ~ListingEditModel() override;

    const Phase& phase() const { return m_phase; }
    const std::optional<ListingFix::Source>& source() const { return m_source; }
    const ListingEdit& edit() const { return m_edit; }
    ListingFixModel* review() const { return m_review; }
    const std::optional<ListingFix::Field>& suggestingField() const { return m_suggestingField; }
    const QMap<ListingFix::Field, QString>& savedDrafts() const { return m_savedDrafts; }
    const QMap<ListingFix::Field, QString>& suggestions() const { return m_suggestions; }
    const QMap<ListingFix::Field, QString>& suggestFailures() const { return m_suggestFailures; }
    bool hasAI() const { return m_hasAI; }

    QString title() const;
    void load();
    QList<ListingFix::Field> editableFields() const;
    std::optional<QString> blockedReason(ListingFix::Field field) const;
    QString text(ListingFix::Field field) const { return m_edit.texts.value(field); }
    void setText(const QString& text, ListingFix::Field field);
    QStringList translationLocales(ListingFix::Field field) const;
    bool canTranslate(ListingFix::Field field) const;
    void setTranslate(bool on, ListingFix::Field field);
    bool canSuggest(ListingFix::Field field) const;
    void suggest(ListingFix::Field field);
    void cancelSuggestion();
    void restoreDraft(ListingFix::Field field);
    bool canReviewChanges() const;
    void reviewChanges();
    // Cancel: stops a running suggestion and asks the owner to close the sheet, nothing saved.
    void cancel();

Q_SIGNALS:
    // Asks the owner to close the sheet; the flag says whether anything was saved.
    void closed(bool saved);
    void phaseChanged();
    void sourceChanged();
    void editChanged();
    void reviewChanged();
    void suggestingFieldChanged();
    void savedDraftsChanged();
    void suggestionsChanged();
    void suggestFailuresChanged();
    void hasAIChanged();

private:
    template <typename T>
    void set(T& field, const T& value, void (ListingEditModel::*changed)()) {
        if (field == value) return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    ListingEdit reviewDraft() const;
    void applyOutcome(ListingFix::Field field, const std::optional<AIOneShot::Outcome>& outcome,
                      bool notesEmpty);
    std::optional<QString> storedText(ListingFix::Field field, const QString& locale) const;

    TrackedApp m_app;
    QString m_platform;
    std::optional<QString> m_versionID;
    QString m_locale;
    Environment m_environment;

    Phase m_phase;
    std::optional<ListingFix::Source> m_source;
    ListingEdit m_edit;
    QPointer<ListingFixModel> m_review;
    std::optional<ListingFix::Field> m_suggestingField;
    QMap<ListingFix::Field, QString> m_savedDrafts;
    QMap<ListingFix::Field, QString> m_suggestions;
    QMap<ListingFix::Field, QString> m_suggestFailures;
    bool m_hasAI = false;

    quint64 m_loadGeneration = 0;
    quint64 m_suggestGeneration = 0;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
