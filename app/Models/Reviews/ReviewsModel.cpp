/*
 * Holds the reviews of one app at a time and turns them into the list, filter choices and status
 * that a view shows. Data enters through load and refresh: both read the stored snapshot on a
 * worker and hand it to setSnapshot on the main thread, where replies not yet in the snapshot are
 * laid over it by reviews. The filtered list, version choices and platforms are computed from
 * reviews on demand, so nothing derived needs to be kept in step. Asynchronous answers carry the
 * generation or ticket they started with and are dropped once it is out of date.
 */
#include "app/Models/Reviews/ReviewsModel.h"

#include <QLocale>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "Catalog/AppStorePlatform.h"
#include "Model/Insights/ListingText.h"
#include "Model/Metrics/AppEvent.h"
#include "app/Models/Common/UpdatedDateText.h"
#include "utils/WorkerCall.h"

namespace orv {

namespace {

// How a response body compares with what was sent: App Store Connect may trim it, change line
// endings or compose characters.
QString normalizedBody(const QString& body) {
    QString text = ListingText::trimmed(body);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Composed form makes "e" followed by U+0301 compare equal to the single character "é".
    return text.normalized(QString::NormalizationForm_C);
}

// Gives IOS 0, MAC_OS 1, TV_OS 2 and VISION_OS 3. Any other code gets 4, the list's size, and so
// sorts after the known ones.
int platformRank(const QString& code) {
    static const QStringList known{QStringLiteral("IOS"), QStringLiteral("MAC_OS"), QStringLiteral("TV_OS"),
                                   QStringLiteral("VISION_OS")};
    const qsizetype at = known.indexOf(code);
    return at < 0 ? int(known.size()) : int(at);
}

}  // namespace

// Needs a running event loop on the calling thread, since the timer belongs to that thread.
std::shared_ptr<void> delayedOnMainThread(std::chrono::milliseconds delay, std::function<void()> work) {
    auto timer = std::make_shared<QTimer>();
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), std::move(work));
    timer->start(delay);
    // The shared_ptr<void> still carries the QTimer deleter, so releasing the last copy destroys
    // the timer and no timeout follows.
    return timer;
}

// Only after and now get defaults, as they are called without a test. The other functions may be
// left empty and are tested before use.
ReviewsModel::ReviewsModel(Environment environment, ReviewTranslations* translations, QObject* parent)
    : QObject(parent), m_environment(std::move(environment)), m_translations(translations) {
    if (!m_environment.after) m_environment.after = delayedOnMainThread;
    if (!m_environment.now) m_environment.now = [] { return QDateTime::currentDateTimeUtc(); };
}

ReviewsModel::~ReviewsModel() {
    m_cancel.cancel();
}

void ReviewsModel::setSnapshot(const std::optional<ReviewsSnapshot>& snapshot) {
    // Lowered before the equality test, so a read that brings nothing different still ends the
    // wait.
    m_snapshotPending = false;
    if (m_snapshot == snapshot) return;
    m_snapshot = snapshot;
    // Done before the signal, so listeners that then ask for the filtered list do not filter by a
    // version the new reviews lack.
    dropStaleVersionFilter();
    Q_EMIT contentChanged();
}

void ReviewsModel::setFailure(const std::optional<QString>& failure) {
    if (m_failure == failure) return;
    m_failure = failure;
    Q_EMIT stateChanged();
}

void ReviewsModel::setRefreshing(bool refreshing) {
    if (m_isRefreshing == refreshing) return;
    m_isRefreshing = refreshing;
    Q_EMIT stateChanged();
}

// Calls then at once when there is no app or no reader, otherwise later from the event loop.
// Callers must therefore have their state ready before the call. If load runs in the meantime,
// then is not called at all.
void ReviewsModel::readCachedSnapshot(std::function<void(std::optional<ReviewsSnapshot>)> then) {
    if (!m_app || !m_environment.cachedSnapshot) {
        then(std::nullopt);
        return;
    }
    const quint64 generation = m_generation;
    const QString appID = m_app->id;
    ++m_snapshotReads;
    // The worker part captures copies of the reader and the id and not this, because the model's
    // fields belong to the main thread.
    qsw::runOnWorker<std::optional<ReviewsSnapshot>>(
        this, m_cancel, [read = m_environment.cachedSnapshot, appID] { return read(appID); },
        [this, generation,
         then = std::move(then)](qsw::WorkerOutcome<std::optional<ReviewsSnapshot>> outcome) {
            // Counted down before the generation test: a dropped answer has ended too, and
            // isLoading would otherwise stay true for good.
            --m_snapshotReads;
            if (generation != m_generation) return;
            // A read that gave no value reaches the caller as nullopt, just like an app with no
            // stored snapshot.
            then(outcome.value ? *outcome.value : std::nullopt);
        });
}

// Loading the same app again keeps its reviews, filters and reply overrides on show while they are
// read anew. Another app replaces all of them, and no app clears the snapshot, failure and
// figures.
void ReviewsModel::load(const std::optional<TrackedApp>& app) {
    ++m_generation;
    m_demoWait.reset();
    // The old refresh can no longer report its end, as its generation is past. Without this reset,
    // the refresh call below would return at once.
    setRefreshing(false);
    const bool sameApp = m_app && app && m_app->id == app->id;
    // Saved before the snapshot is replaced, because setSnapshot may drop the version filter from
    // m_filters.
    if (m_app && !sameApp) m_filtersByApp.insert(m_app->id, m_filters);
    // Compares the whole record, so a change to another field under the same id still raises
    // stateChanged.
    const bool appChanged = m_app != app;
    m_app = app;
    if (!app) {
        m_snapshotPending = false;
        if (m_snapshot) {
            m_snapshot.reset();
            Q_EMIT contentChanged();
        }
        m_failure.reset();
        m_ratingCount.reset();
        m_averageRating.reset();
        // Moves the ticket on, so a summary read still running cannot fill in figures when no app
        // is shown.
        ++m_ratingSummaryRead;
        m_ratingSummaryPending = false;
        Q_EMIT stateChanged();
        return;
    }
    if (sameApp) {
        if (appChanged) Q_EMIT stateChanged();
        if (!app->isDemo.value_or(false))
            readCachedSnapshot([this](std::optional<ReviewsSnapshot> read) {
                // A missing snapshot is ignored here, which leaves the reviews already shown in
                // place.
                if (read) setSnapshot(read);
            });
        reloadRatingSummary();
        refresh();
        return;
    }
    // Another app: its state is told once its own snapshot stands, never over the last app's reviews
    // (a page of cards made for nothing).
    std::optional<ReviewsSnapshot> demo =
        m_environment.demoSnapshot ? m_environment.demoSnapshot(app->id) : std::nullopt;
    // With no demo snapshot this clears the last app's reviews. It also lowers m_snapshotPending,
    // so the flag has to be raised after it.
    setSnapshot(demo);
    if (!demo) {
        // Raised before the read starts, since the callback that lowers it may run immediately.
        m_snapshotPending = true;
        readCachedSnapshot([this](std::optional<ReviewsSnapshot> read) { setSnapshot(read); });
    }
    m_failure.reset();
    if (!m_replyOverrides.isEmpty()) {
        m_replyOverrides.clear();
        Q_EMIT contentChanged();
    }
    if (m_translations) m_translations->reset();
    // Runs after the snapshot step, so a demo app's remembered version is checked against its own
    // reviews.
    restoreFilters(app->id);
    // The last app's figures are never shown for this one: none until its own are read.
    m_ratingCount.reset();
    m_averageRating.reset();
    m_ratingSummaryPending = m_environment.ratingSummary != nullptr;
    Q_EMIT stateChanged();
    reloadRatingSummary();
    refresh();
}

// Does nothing while a refresh is running. The refreshing state lasts until the new snapshot has
// been read from storage, not just until the agent answers.
void ReviewsModel::refresh() {
    if (!m_app || m_isRefreshing) return;
    setRefreshing(true);
    setFailure(std::nullopt);
    const QString appID = m_app->id;
    const quint64 generation = m_generation;
    if (m_app->isDemo.value_or(false)) {
        auto finish = [this, generation, appID] {
            if (generation != m_generation) return;
            std::optional<ReviewsSnapshot> demo =
                m_environment.demoSnapshot ? m_environment.demoSnapshot(appID) : std::nullopt;
            if (demo) setSnapshot(demo);
            setFailure(std::nullopt);
            setRefreshing(false);
        };
        // The handle must be kept: dropping it cancels the wait, which is how load abandons a demo
        // refresh.
        m_demoWait = m_environment.after(m_environment.demoRefreshDelay, std::move(finish));
        return;
    }
    if (!m_environment.refreshReviews) return;
    m_environment.refreshReviews(appID, this, [this, generation, appID](std::optional<QString> failure) {
        if (generation != m_generation) return;
        if (failure) {
            setFailure(failure);
            Q_EMIT refreshFailed(*failure, appID);
            setRefreshing(false);
            return;
        }
        // The order matters: the new snapshot goes in first, and the overrides are then pruned
        // against it. Pruning earlier would compare them with the old reviews.
        readCachedSnapshot([this](std::optional<ReviewsSnapshot> read) {
            if (read) setSnapshot(read);
            pruneReplyOverrides();
            setFailure(std::nullopt);
            setRefreshing(false);
        });
    });
}

void ReviewsModel::reloadRatingSummary() {
    if (!m_app || !m_environment.ratingSummary) return;
    std::function<RatingSummary()> read = m_environment.ratingSummary(*m_app);
    if (!read) return;
    // If reads 1 and 2 are both under way, the ticket stands at 2, so the answer to 1 is dropped
    // whenever it lands.
    const quint64 ticket = ++m_ratingSummaryRead;
    qsw::runOnWorker<RatingSummary>(
        this, m_cancel, std::move(read), [this, ticket](qsw::WorkerOutcome<RatingSummary> outcome) {
            if (ticket != m_ratingSummaryRead) return;
            // The end of a pending wait must be signalled even when both figures remain unknown,
            // because isRatingSummaryPending has changed.
            const bool wasPending = std::exchange(m_ratingSummaryPending, false);
            // A read that failed (logged) leaves what was known.
            const RatingSummary summary =
                outcome.value ? *outcome.value : RatingSummary{m_ratingCount, m_averageRating};
            if (!wasPending && summary.count == m_ratingCount && summary.average == m_averageRating) return;
            m_ratingCount = summary.count;
            m_averageRating = summary.average;
            Q_EMIT stateChanged();
        });
}

// Works on a copy, so the snapshot stays as it was read. A deleted reply's override has an empty
// response, which blanks the stored one; an override whose review is not in the snapshot has no
// effect.
QList<CustomerReview> ReviewsModel::reviews() const {
    if (!m_snapshot) return {};
    if (m_replyOverrides.isEmpty()) return m_snapshot->reviews;
    QList<CustomerReview> list = m_snapshot->reviews;
    for (CustomerReview& review : list) {
        const auto found = m_replyOverrides.constFind(review.id);
        if (found != m_replyOverrides.cend()) review.response = found->response;
    }
    return list;
}

void ReviewsModel::applyReplyResult(const std::optional<CustomerReview::Response>& response,
                                    const QString& reviewID, const TrackedApp& app) {
    if (!m_app || m_app->id != app.id) {
        // The user moved on while the sheet worked: have the agent read that app, so its stored
        // reviews show the change when the user comes back.
        if (!app.isDemo.value_or(false) && m_environment.refreshReviews)
            m_environment.refreshReviews(app.id, this, [](std::optional<QString>) {});
        return;
    }
    // The kind starts as replied, so an entry of that kind always holds a response.
    // pruneReplyOverrides relies on this when it reads the response's body.
    ReplyOverride entry;
    if (response) {
        entry.response = response;
        entry.sentAt = response->lastModifiedDate.value_or(m_environment.now());
    } else {
        entry.kind = ReplyOverride::Kind::deleted;
        entry.sentAt = m_environment.now();
    }
    // value returns a default entry for an unknown id, so contains is needed to tell a missing
    // entry from one equal to the default.
    if (m_replyOverrides.value(reviewID) != entry || !m_replyOverrides.contains(reviewID)) {
        m_replyOverrides.insert(reviewID, entry);
        Q_EMIT contentChanged();
    }
    // The override shows the result until a refreshed snapshot confirms it.
    if (!m_app->isDemo.value_or(false)) refresh();
}

// Removes the overrides that the snapshot has caught up with, and those whose review is gone from
// it.
void ReviewsModel::pruneReplyOverrides() {
    if (!m_snapshot || m_replyOverrides.isEmpty()) return;
    // Points into m_snapshot, which must not change before the loop below ends. With duplicate
    // ids, the first review counts.
    QHash<QString, const CustomerReview*> byID;
    for (const CustomerReview& review : m_snapshot->reviews)
        if (!byID.contains(review.id)) byID.insert(review.id, &review);
    bool changed = false;
    for (auto it = m_replyOverrides.begin(); it != m_replyOverrides.end();) {
        const CustomerReview* review = byID.value(it.key());
        bool keep = review != nullptr;
        // A deletion is kept for as long as the snapshot still has a response to hide.
        if (keep && it->kind == ReplyOverride::Kind::deleted) keep = review->response.has_value();
        if (keep && it->kind == ReplyOverride::Kind::replied && review->response) {
            const CustomerReview::Response& stored = *review->response;
            const bool sameBody = normalizedBody(stored.body) == normalizedBody(it->response->body);
            // A different stored text also settles the matter if it is at least as new as the sent
            // one. For a reply sent at 12:00, a different text dated 11:00 keeps the override,
            // while one dated 12:05 ends it.
            const bool modifiedSince =
                stored.lastModifiedDate && it->sentAt.isValid() && *stored.lastModifiedDate >= it->sentAt;
            keep = !sameBody && !modifiedSince;
        }
        if (keep) {
            ++it;
        } else {
            // erase already returns the next entry, so the iterator is advanced only for entries
            // that are kept.
            it = m_replyOverrides.erase(it);
            changed = true;
        }
    }
    if (changed) Q_EMIT contentChanged();
}

QString ReviewsModel::updatedText() const {
    return m_snapshot ? updatedLine(m_snapshot->fetchedAt) : QString();
}

QString ReviewsModel::updatedLine(const QDateTime& fetchedAt) {
    // The same formatter as the Listing tab's last-read line.
    return QStringLiteral("Updated ") + updatedDateText(fetchedAt);
}

// ---- Filters and sorting ----

void ReviewsModel::setFilters(const Filters& filters) {
    if (m_filters == filters) return;
    m_filters = filters;
    Q_EMIT contentChanged();
}

void ReviewsModel::setPlatformFilter(const std::optional<QString>& platform) {
    Filters filters = m_filters;
    filters.platform = platform;
    setFilters(filters);
    // Checked after the platform is set, because versionChoices lists just the versions reviewed
    // on that platform.
    dropStaleVersionFilter();
}

void ReviewsModel::setVersionFilter(const std::optional<QString>& version) {
    Filters filters = m_filters;
    filters.version = version;
    setFilters(filters);
}

void ReviewsModel::setRatingFilter(const std::set<int>& ratings) {
    Filters filters = m_filters;
    filters.ratings = ratings;
    setFilters(filters);
}

void ReviewsModel::setResponseFilter(ReviewResponseFilter filter) {
    Filters filters = m_filters;
    filters.response = filter;
    setFilters(filters);
}

void ReviewsModel::setDateFilter(ReviewDateFilter filter) {
    Filters filters = m_filters;
    filters.date = filter;
    setFilters(filters);
}

void ReviewsModel::setSort(ReviewSort sort) {
    if (m_sort == sort) return;
    m_sort = sort;
    Q_EMIT contentChanged();
}

QList<CustomerReview> ReviewsModel::filteredReviews() const {
    std::optional<QDateTime> cutoff;
    // The window is in seconds. With 86400 and a time of noon, the cutoff is noon the day before,
    // and a review dated exactly then stays in.
    if (const auto window = reviewDateWindow(m_filters.date)) cutoff = m_environment.now().addSecs(-*window);
    QList<CustomerReview> list;
    for (const CustomerReview& review : reviews()) {
        if (cutoff && review.createdDate < *cutoff) continue;
        // A review without a platform never matches a chosen one, and the version test below works
        // the same way.
        if (m_filters.platform && review.platform != m_filters.platform) continue;
        if (m_filters.version && review.versionID != m_filters.version) continue;
        // An empty set means that every rating passes.
        if (!m_filters.ratings.empty() && !m_filters.ratings.contains(int(review.rating))) continue;
        if (m_filters.response == ReviewResponseFilter::responded && !review.response) continue;
        if (m_filters.response == ReviewResponseFilter::notResponded && review.response) continue;
        list.append(review);
    }
    const auto later = [](const CustomerReview& a, const CustomerReview& b) {
        return a.createdDate > b.createdDate;
    };
    // Equal ratings fall back to the newest first, and the stable sort leaves reviews with equal
    // dates in snapshot order. Under mostFavorable, 5 stars from Monday, 1 from Tuesday and 5 from
    // Wednesday come out as Wednesday, Monday, Tuesday.
    switch (m_sort) {
        case ReviewSort::mostRecent:
            std::stable_sort(list.begin(), list.end(), later);
            break;
        case ReviewSort::mostFavorable:
            std::stable_sort(list.begin(), list.end(), [&](const CustomerReview& a, const CustomerReview& b) {
                return a.rating != b.rating ? a.rating > b.rating : later(a, b);
            });
            break;
        case ReviewSort::mostCritical:
            std::stable_sort(list.begin(), list.end(), [&](const CustomerReview& a, const CustomerReview& b) {
                return a.rating != b.rating ? a.rating < b.rating : later(a, b);
            });
            break;
    }
    return list;
}

// Offers one choice per version id, titled from its newest review and ordered by that review's
// date. Only the platform filter narrows the choices, so picking a rating or date does not remove
// versions from them.
QList<ReviewsModel::VersionChoice> ReviewsModel::versionChoices() const {
    QHash<QString, CustomerReview> latest;
    QStringList order;
    for (const CustomerReview& review : reviews()) {
        if (!review.versionID) continue;
        if (m_filters.platform && review.platform != m_filters.platform) continue;
        const auto found = latest.find(*review.versionID);
        if (found == latest.end()) {
            latest.insert(*review.versionID, review);
            // Remembers the order of first sight, since QHash has no fixed order and versions with
            // equal dates would otherwise move about.
            order.append(*review.versionID);
        } else if (review.createdDate > found->createdDate) {
            *found = review;
        }
    }
    std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) {
        return latest.value(a).createdDate > latest.value(b).createdDate;
    });
    // The platform is added to titles only where versions of several platforms can stand side by
    // side.
    const bool namePlatform = !m_filters.platform && availablePlatforms().size() >= 2;
    QList<VersionChoice> choices;
    for (const QString& id : order) {
        const CustomerReview& kept = latest[id];
        QString title = kept.versionString.value_or(QStringLiteral("Unknown version"));
        if (namePlatform)
            title +=
                QStringLiteral(" (") +
                (kept.platform ? AppStorePlatform::presentation(*kept.platform).displayName : QString()) +
                QStringLiteral(")");
        choices.append({id, title});
    }
    return choices;
}

// Looks at all reviews whatever the filters are, so choosing one platform does not hide the
// others.
QStringList ReviewsModel::availablePlatforms() const {
    QStringList platforms;
    for (const CustomerReview& review : reviews())
        if (review.platform && !platforms.contains(*review.platform)) platforms.append(*review.platform);
    std::sort(platforms.begin(), platforms.end(), [](const QString& a, const QString& b) {
        const int ra = platformRank(a), rb = platformRank(b);
        // Codes unknown to platformRank share a rank and are ordered alphabetically among
        // themselves.
        return ra != rb ? ra < rb : a < b;
    });
    return platforms;
}

bool ReviewsModel::hasActiveFilters() const {
    return m_filters != Filters();
}

void ReviewsModel::clearFilters() {
    setFilters(Filters());
    dropStaleVersionFilter();
}

void ReviewsModel::toggleRating(int stars) {
    std::set<int> ratings = m_filters.ratings;
    // erase returns 0 if the rating was not chosen. From {5}, toggling 4 gives {4, 5}, and
    // toggling 5 then gives {4}.
    if (!ratings.erase(stars)) ratings.insert(stars);
    setRatingFilter(ratings);
}

// Without a snapshot there are no choices, so the filter is dropped unless a first read is
// pending.
void ReviewsModel::dropStaleVersionFilter() {
    if (!m_filters.version || m_snapshotPending) return;
    for (const VersionChoice& choice : versionChoices())
        if (choice.id == *m_filters.version) return;
    setVersionFilter(std::nullopt);
}

void ReviewsModel::restoreFilters(const QString& appID) {
    clearFilters();
    const auto found = m_filtersByApp.constFind(appID);
    if (found == m_filtersByApp.cend()) return;
    // Copied because the setters below emit signals, and the iterator would not survive a change
    // to m_filtersByApp made by a listener.
    const Filters remembered = *found;
    setPlatformFilter(remembered.platform);
    Filters filters = m_filters;
    // Set after the platform, as setPlatformFilter might otherwise discard it. The check at the
    // end waits while the snapshot is pending, and setSnapshot then makes it.
    filters.version = remembered.version;
    filters.ratings = remembered.ratings;
    filters.response = remembered.response;
    filters.date = remembered.date;
    setFilters(filters);
    dropStaleVersionFilter();
}

void ReviewsModel::showReviews(const ReviewFilterRequest& request) {
    clearFilters();
    Filters filters = m_filters;
    filters.ratings = request.ratings;
    filters.response = request.response;
    filters.date = request.date;
    // Looked up among the reviews of all platforms, as clearFilters has just removed the platform
    // filter. A release with no matching review leaves the version unfiltered.
    filters.version = request.version ? versionID(*request.version, reviews()) : std::nullopt;
    setFilters(filters);
    // Counts up even when the filters come out the same, so a repeated request can still be
    // noticed.
    ++m_appliedFilterSerial;
    Q_EMIT filterApplied();
}

// Finds the version id behind a release key, which is the bare number for IOS and otherwise the
// platform code, a space and the number, such as "2.1" and "MAC_OS 2.1". If several ids share a
// key, the one with the newest review wins.
std::optional<QString> ReviewsModel::versionID(const QString& releaseKey,
                                               const QList<CustomerReview>& reviews) {
    const CustomerReview* best = nullptr;
    for (const CustomerReview& review : reviews) {
        if (!review.versionID || !review.versionString || review.versionString->isEmpty()) continue;
        // A review without a platform is matched as IOS.
        const QString platform = review.platform.value_or(QStringLiteral("IOS"));
        const QString number = AppEvent::versionNumber(*review.versionString);
        const QString key = platform == QLatin1String("IOS") ? number : platform + u' ' + number;
        if (key != releaseKey) continue;
        if (!best || review.createdDate > best->createdDate) best = &review;
    }
    return best ? best->versionID : std::nullopt;
}

}  // namespace orv
