#include "app/Models/Listing/ListingFixModel.h"

#include <QMetaMethod>
#include <memory>

#include "Model/AI/AIBackend.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingFixPlanning.h"
#include "app/Models/Listing/ListingFixRequests.h"
#include "app/Models/Listing/ListingFixWriting.h"
#include "app/Models/Listing/ListingSheetCalls.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

const QString kReading = QStringLiteral("Reading your listing from App Store Connect…");
const QString kListingRole = QStringLiteral(
    "This account’s API key isn’t allowed to read or edit the App Store listing, which requires a key with "
    "the "
    "Marketing, App Manager, or Admin role.");
const QString kRefusedFix = QStringLiteral("a refused listing fix");

bool withinLimit(const ListingFix::Change& change) {
    return ListingText::characterCount(change.after) <= ListingFix::limit(change.target.field);
}

}  // namespace

ListingFixModel::ListingFixModel(const TrackedApp& app, QString title, QString origin, bool clearing,
                                 Requests requests, Environment environment, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_title(std::move(title)),
      m_origin(std::move(origin)),
      m_fromClearingCard(clearing),
      m_requests(std::move(requests)),
      m_environment(std::move(environment)) {}

ListingFixModel::~ListingFixModel() {
    m_cancel.cancel();
}

ListingFixModel* ListingFixModel::forInsight(const TrackedApp& app, const Insight& insight, bool clearing,
                                             Environment environment, QObject* parent) {
    const bool clears = clearing && (insight.listingConflicts || insight.listingMeasurements);
    return new ListingFixModel(
        app, QStringLiteral("Suggested Changes"), insight.title, clears,
        [insight](const ListingFix::Source& source) { return ListingFixRequests::requests(insight, source); },
        std::move(environment), parent);
}

ListingFixModel* ListingFixModel::forProposal(const TrackedApp& app, const ListingFixProposal& proposal,
                                              Environment environment, QObject* parent) {
    return new ListingFixModel(
        app, QStringLiteral("Suggested Changes"), QStringLiteral("Suggested in Chat"), false,
        [proposal](const ListingFix::Source& source) { return proposal.requests(source); },
        std::move(environment), parent);
}

ListingFixModel* ListingFixModel::forEdit(const TrackedApp& app, const ListingEdit& edit,
                                          const ListingFix::Source& source, Environment environment,
                                          QObject* parent) {
    const QString language = ListingCheck::languageName(edit.locale);
    const auto version = source.versionRecord(edit.platform);
    const QString origin =
        version && version->versionString
            ? QStringLiteral("Version ") + *version->versionString + QStringLiteral(" in ") + language
            : language;
    auto* model = new ListingFixModel(
        app, QStringLiteral("Review Changes"), origin, false,
        [edit](const ListingFix::Source& source) { return edit.requests(source); }, std::move(environment),
        parent);
    model->m_authoredLocale = edit.locale;
    model->m_givenSource = source;
    return model;
}

void ListingFixModel::load() {
    const quint64 generation = ++m_generation;
    setPhase(Phase::loading(kReading));
    set(m_writingFailure, std::optional<QString>(), &ListingFixModel::writingFailureChanged);
    if (m_givenSource) {
        // Answer from the event loop, as a read would.
        const ListingFix::Source source = *m_givenSource;
        QMetaObject::invokeMethod(
            this, [this, generation, source] { sourceRead(generation, source); }, Qt::QueuedConnection);
        return;
    }
    ListingSheetCalls::readSource(
        this, m_environment.prepareRead, m_cancel, m_environment.errorMessage,
        [this, generation] { return generation == m_generation; },
        [this, generation](const ListingFix::Source& source) { sourceRead(generation, source); },
        [this](const QString& message) { setPhase(Phase::failed(message)); });
}

void ListingFixModel::sourceRead(quint64 generation, const ListingFix::Source& source) {
    if (generation != m_generation) return;
    set(m_source, std::optional<ListingFix::Source>(source), &ListingFixModel::sourceChanged);
    const QString language = ListingText::languageCode(source.primaryLocale);
    if (!m_translations || m_translations->target() != language) {
        if (m_translations) m_translations->deleteLater();
        m_translations = new ListingFixTranslations(language, this);
        Q_EMIT translationsChanged();
    }
    const auto plan = ListingFixPlanning::plan(m_requests(source), source);
    if (plan.writing.isEmpty() || !m_environment.write) {
        if (!plan.writing.isEmpty())
            set(m_writingFailure,
                std::optional<QString>(
                    QStringLiteral("Some of these changes need new wording, which Orvenna writes "
                                   "with your AI agent. Set one up in Settings to see them.")),
                &ListingFixModel::writingFailureChanged);
        finish(generation, source, m_requests(source), {});
        return;
    }
    setPhase(Phase::loading(m_authoredLocale ? QStringLiteral("Translating…")
                                             : QStringLiteral("Writing suggestions…")));
    const auto items = ListingFixWriting::items(plan.writing, source);
    const auto batches = ListingFixWriting::batches(items, writingBudget);
    struct Gathering {
        QList<std::optional<std::optional<AIOneShot::Outcome>>> outcomes;
        qsizetype pending = 0;
    };
    auto gathering = std::make_shared<Gathering>();
    gathering->outcomes.resize(batches.size());
    gathering->pending = batches.size();
    const auto requests = m_requests(source);
    for (qsizetype index = 0; index < batches.size(); ++index) {
        m_environment.write(
            ListingFixWriting::prompt(batches[index], source), this,
            [this, generation, gathering, index, batches, items, source,
             requests](std::optional<AIOneShot::Outcome> outcome) {
                gathering->outcomes[index] = std::move(outcome);
                if (--gathering->pending > 0 || generation != m_generation) return;
                QHash<ListingFix::Target, QString> written;
                std::optional<QString> failure;
                for (qsizetype i = 0; i < batches.size(); ++i) {
                    const std::optional<AIOneShot::Outcome>& result = *gathering->outcomes[i];
                    if (!result) {
                        failure = QStringLiteral(
                            "Some of these changes need new wording, which Orvenna writes with "
                            "your AI agent. Set one up in Settings to see them.");
                    } else if (result->error) {
                        failure =
                            AIBackend::isAuthFailure(*result->error)
                                ? QStringLiteral(
                                      "Your AI assistant is signed out, so the changes that need new "
                                      "wording couldn’t be written. Sign in from the chat panel and try "
                                      "again.")
                                : QStringLiteral("The changes that need new wording couldn’t be written: ") +
                                      *result->error;
                    } else if (const auto texts = result->text
                                                      ? ListingFixWriting::parse(*result->text, batches[i])
                                                      : std::nullopt) {
                        for (auto it = texts->cbegin(); it != texts->cend(); ++it)
                            written.insert(it.key(), it.value());
                    } else {
                        failure = QStringLiteral("Your AI assistant’s answer couldn’t be used. Try again.");
                    }
                }
                if (!failure) {
                    for (const ListingFixWriting::Item& item : items)
                        if (!written.contains(item.targets.first())) {
                            failure = QStringLiteral(
                                "Your AI assistant didn’t write everything asked for. Please try again.");
                            break;
                        }
                }
                set(m_writingFailure, failure, &ListingFixModel::writingFailureChanged);
                finish(generation, source, requests, written);
            });
    }
}

void ListingFixModel::finish(quint64 generation, const ListingFix::Source& source,
                             const QList<ListingFix::Request>& requests,
                             const QHash<ListingFix::Target, QString>& written) {
    if (generation != m_generation) return;
    const auto done =
        ListingFixPlanning::complete(ListingFixPlanning::plan(requests, source), written, source);
    QMap<QString, QString> suggested;
    for (const ListingFix::Change& change : done.changes)
        if (!suggested.contains(change.id())) suggested.insert(change.id(), change.after);
    set(m_changes, done.changes, &ListingFixModel::changesChanged);
    set(m_suggested, suggested, &ListingFixModel::suggestedChanged);
    set(m_excluded, QSet<QString>(), &ListingFixModel::excludedChanged);
    set(m_alreadyFixed, done.alreadyFixed, &ListingFixModel::alreadyFixedChanged);
    set(m_leftOut, done.leftOut, &ListingFixModel::leftOutChanged);
    setPhase(Phase::ready());
}

QList<ListingFix::Change> ListingFixModel::savableChanges() const {
    QList<ListingFix::Change> out;
    for (const auto& change : m_changes)
        if (change.resourceID) out.append(change);
    return out;
}

QList<ListingFix::Change> ListingFixModel::includedChanges() const {
    QList<ListingFix::Change> out;
    for (const auto& change : m_changes)
        if (!m_excluded.contains(change.id()) && change.after != change.before) out.append(change);
    return out;
}

bool ListingFixModel::hasSavableChanges() const {
    QList<ListingFix::Change> pending;
    if (savableChanges().isEmpty()) {
        pending = includedChanges();
    } else {
        for (const auto& change : includedChanges())
            if (change.resourceID && !m_saved.contains(change.id())) pending.append(change);
    }
    if (pending.isEmpty()) return false;
    return std::all_of(pending.cbegin(), pending.cend(), withinLimit);
}

bool ListingFixModel::willClearCard() const {
    if (!m_fromClearingCard || !m_leftOut.isEmpty() || m_writingFailure || m_changes.isEmpty()) return false;
    return std::all_of(m_changes.cbegin(), m_changes.cend(),
                       [this](const auto& change) { return m_saved.contains(change.id()); });
}

bool ListingFixModel::showsPlatform() const {
    return m_source && m_source->platforms().size() > 1;
}

std::optional<QString> ListingFixModel::goLiveNote() const {
    const auto included = includedChanges();
    return ListingFix::goLiveNotes(included.isEmpty() ? m_changes : included, showsPlatform());
}

bool ListingFixModel::leftOutNotice() const {
    if (!m_source) return false;
    for (const ListingFix::Target& target : m_leftOut) {
        QList<ListingFix::Record> records;
        if (ListingFix::isAppInfoField(target.field))
            records = m_source->versions.values();
        else if (target.platform)
            if (const auto record = m_source->versionRecord(*target.platform)) records.append(*record);
        for (const auto& record : records)
            if (record.editable && !ListingFix::Source::localization(target.locale, record)) return true;
    }
    return false;
}

bool ListingFixModel::canGoBack() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ListingFixModel::backRequested)) && m_saved.isEmpty() &&
           m_phase.kind != Phase::Kind::applying;
}

bool ListingFixModel::isReworded(const ListingFix::Change& change) const {
    const auto found = m_suggested.constFind(change.id());
    return found != m_suggested.cend() && *found != change.after;
}

void ListingFixModel::setIncluded(bool included, const QString& changeID) {
    QSet<QString> excluded = m_excluded;
    if (included)
        excluded.remove(changeID);
    else
        excluded.insert(changeID);
    set(m_excluded, excluded, &ListingFixModel::excludedChanged);
}

void ListingFixModel::setWording(const QString& text, const QString& changeID) {
    if (m_saved.contains(changeID)) return;
    QList<ListingFix::Change> changes = m_changes;
    for (ListingFix::Change& change : changes) {
        if (change.id() != changeID) continue;
        change.after = ListingFix::isLongText(change.target.field) ? ListingFixPlanning::unixLineBreaks(text)
                                                                   : ListingFixPlanning::singleLine(text);
        set(m_changes, changes, &ListingFixModel::changesChanged);
        QMap<QString, QString> failures = m_saveFailures;
        failures.remove(changeID);
        set(m_saveFailures, failures, &ListingFixModel::saveFailuresChanged);
        return;
    }
}

void ListingFixModel::restoreSuggestion(const QString& changeID) {
    const auto found = m_suggested.constFind(changeID);
    if (found != m_suggested.cend()) setWording(*found, changeID);
}

QString ListingFixModel::demoText() const {
    return m_app.isDemo.value_or(false) ? QStringLiteral("true") : QStringLiteral("false");
}

void ListingFixModel::apply() {
    if (m_saving) return;
    QList<ListingFix::Change> toSave;
    for (const auto& change : includedChanges())
        if (change.resourceID && !m_saved.contains(change.id())) toSave.append(change);
    if (toSave.isEmpty() || !std::all_of(toSave.cbegin(), toSave.cend(), withinLimit)) return;

    m_saving = true;
    setPhase({Phase::Kind::applying, {}});
    set(m_saveFailures, QMap<QString, QString>(), &ListingFixModel::saveFailuresChanged);
    const qsw::CancelToken cancel = m_cancel;
    qsw::runPreparedOnWorker<QMap<QString, QString>>(
        this, cancel,
        [this, toSave, cancel]() -> std::function<QMap<QString, QString>()> {
            const Save save = m_environment.prepareSave();
            return [save, toSave, cancel] { return save(toSave, cancel); };
        },
        [this, toSave](qsw::WorkerOutcome<QMap<QString, QString>> outcome) {
            QMap<QString, QString> failures;
            if (outcome.value) {
                failures = *outcome.value;
            } else {
                // The save reports per change and never throws; a throw (or a refused preparation)
                // fails every change.
                const QString message = m_environment.errorMessage
                                            ? m_environment.errorMessage(outcome.error, kRefusedFix)
                                            : QStringLiteral("Couldn’t save the changes.");
                for (const auto& change : toSave) failures.insert(change.id(), message);
            }
            saveDone(toSave, failures);
        });
}

void ListingFixModel::saveDone(const QList<ListingFix::Change>& sent,
                               const QMap<QString, QString>& failures) {
    m_saving = false;
    set(m_saveFailures, failures, &ListingFixModel::saveFailuresChanged);
    if (std::find(failures.cbegin(), failures.cend(), kListingRole) != failures.cend() &&
        m_environment.recheckKey)
        m_environment.recheckKey(kRefusedFix);
    if (m_environment.usage)
        m_environment.usage(QStringLiteral("Listing.fixApplied"),
                            {{QStringLiteral("changes"), QString::number(sent.size())},
                             {QStringLiteral("failed"), QString::number(failures.size())},
                             {QStringLiteral("demo"), demoText()}});
    QSet<QString> saved = m_saved;
    QList<ListingFix::Change> savedNow;
    for (const auto& change : sent)
        if (!failures.contains(change.id())) {
            saved.insert(change.id());
            savedNow.append(change);
        }
    set(m_saved, saved, &ListingFixModel::savedChanged);
    if (!m_app.isDemo.value_or(false) && m_source && !savedNow.isEmpty() && m_environment.refreshListing) {
        QStringList versionIDs;
        bool names = false;
        for (const auto& change : savedNow) {
            if (ListingFix::isAppInfoField(change.target.field)) names = true;
            const auto record = m_source->record(change.target.field, change.target.platform);
            if (record && record->versionID && !versionIDs.contains(*record->versionID))
                versionIDs.append(*record->versionID);
        }
        m_environment.refreshListing(m_app.id, names, versionIDs);
    }
    setPhase(failures.isEmpty() ? Phase{Phase::Kind::applied, {}} : Phase::ready());
}

void ListingFixModel::copyToClipboard() {
    if (m_environment.copyText)
        m_environment.copyText(ListingFix::clipboardText(includedChanges(), showsPlatform()));
    set(m_didCopy, true, &ListingFixModel::didCopyChanged);
    if (m_environment.usage)
        m_environment.usage(QStringLiteral("Listing.fixCopied"), {{QStringLiteral("demo"), demoText()}});
}

}  // namespace orv
