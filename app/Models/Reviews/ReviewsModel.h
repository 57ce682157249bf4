#pragma once
// The state behind the Reviews tab: the app shown, the reviews snapshot the agent keeps for it, the
// rating summary of the header, a refresh through the agent, the replies sent or deleted since the
// last read (shown until a read shows them), the filters and sort order with their memory per app,
// and the translation state of the shown reviews (shared with the cards and reply sheets).
//
// It never talks to App Store Connect: it reads the agent's files and asks the agent to read again.
// Every call of load() starts a new generation; a refresh or file read started before it never
// writes after it, even for the same app.
//
// The app icon is the view's (the model links no GUI module).
//
// Main thread. Signals fire only on real changes: contentChanged (snapshot, replies, filters, sort:
// the list changes), stateChanged (app, refreshing, failure, rating figures), filterApplied
// (a filter request from outside the tab; the list goes back to its top), refreshFailed.
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Reviews/ReviewFilters.h"
#include "Model/Reviews/ReviewsSnapshot.h"
#include "app/Models/Reviews/ReviewTranslations.h"
#include "utils/CancelToken.h"

namespace orv {

// A one-shot QTimer on the main thread; dropping the handle cancels it. Shared with the reply model.
std::shared_ptr<void> delayedOnMainThread(std::chrono::milliseconds delay, std::function<void()> work);

class ReviewsModel : public QObject {
    Q_OBJECT

public:
    struct RatingSummary {
        std::optional<double> count;
        std::optional<double> average;
    };
    struct Environment {
        // Asks the agent to read the app's reviews again; `done` gets none on success, else the text
        // to show. Answers once, on the main thread, later.
        std::function<void(const QString& appID, QObject* context,
                           std::function<void(std::optional<QString> failure)> done)>
            refreshReviews;
        // The stored snapshot; runs on a worker thread.
        std::function<std::optional<ReviewsSnapshot>(const QString& appID)> cachedSnapshot;
        // The demo app's generated snapshot; none for other apps. Main thread.
        std::function<std::optional<ReviewsSnapshot>(const QString& appID)> demoSnapshot;
        // Makes, on the main thread, the read of the app's rating count and latest average, which
        // runs on a worker thread (it reads the app's days and its ratings file).
        std::function<std::function<RatingSummary()>(const TrackedApp& app)> ratingSummary;
        std::function<QDateTime()> now;
        // Runs `work` once on the main thread after `delay`, unless the handle goes first. Default: a
        // monotonic QTimer.
        std::function<std::shared_ptr<void>(std::chrono::milliseconds delay, std::function<void()> work)>
            after;
        std::chrono::milliseconds demoRefreshDelay{900};
    };

    struct ReplyOverride {
        enum class Kind { replied, deleted };
        Kind kind = Kind::replied;
        std::optional<CustomerReview::Response> response;
        // When the reply was sent (the response's own date when it has one).
        QDateTime sentAt;
        bool operator==(const ReplyOverride&) const = default;
    };

    struct Filters {
        std::optional<QString> platform;
        std::optional<QString> version;
        std::set<int> ratings;
        ReviewResponseFilter response = ReviewResponseFilter::all;
        ReviewDateFilter date = ReviewDateFilter::all;
        bool operator==(const Filters&) const = default;
    };

    struct VersionChoice {
        QString id;
        QString title;
        bool operator==(const VersionChoice&) const = default;
    };

    ReviewsModel(Environment environment, ReviewTranslations* translations, QObject* parent = nullptr);
    ~ReviewsModel() override;

    const std::optional<TrackedApp>& app() const { return m_app; }
    const std::optional<ReviewsSnapshot>& snapshot() const { return m_snapshot; }
    bool isRefreshing() const { return m_isRefreshing; }
    // Whether a read of the stored snapshot or a refresh is still under way: the view's texts may
    // change when it ends.
    bool isLoading() const { return m_isRefreshing || m_snapshotReads > 0; }
    const std::optional<QString>& failure() const { return m_failure; }
    std::optional<double> ratingCount() const { return m_ratingCount; }
    std::optional<double> averageRating() const { return m_averageRating; }
    // Another app's rating count and average are being read: neither is known yet.
    bool isRatingSummaryPending() const { return m_ratingSummaryPending; }
    const QHash<QString, ReplyOverride>& replyOverrides() const { return m_replyOverrides; }
    ReviewTranslations* translations() const { return m_translations; }
    quint64 generation() const { return m_generation; }
    int appliedFilterSerial() const { return m_appliedFilterSerial; }

    void load(const std::optional<TrackedApp>& app);
    void refresh();
    void reloadRatingSummary();
    // Snapshot reviews with the reply overrides applied.
    QList<CustomerReview> reviews() const;
    // What a reply sheet did for `app`: a sent response, or none for a deleted one.
    void applyReplyResult(const std::optional<CustomerReview::Response>& response, const QString& reviewID,
                          const TrackedApp& app);
    void pruneReplyOverrides();
    QString updatedText() const;
    // "Updated Mar 5, 2026 at 3:07pm" in the user's locale and time zone.
    static QString updatedLine(const QDateTime& fetchedAt);

    // ---- Filters and sorting ----
    const std::optional<QString>& platformFilter() const { return m_filters.platform; }
    const std::optional<QString>& versionFilter() const { return m_filters.version; }
    const std::set<int>& ratingFilter() const { return m_filters.ratings; }
    ReviewResponseFilter responseFilter() const { return m_filters.response; }
    ReviewDateFilter dateFilter() const { return m_filters.date; }
    ReviewSort sort() const { return m_sort; }
    void setPlatformFilter(const std::optional<QString>& platform);
    void setVersionFilter(const std::optional<QString>& version);
    void setRatingFilter(const std::set<int>& ratings);
    void setResponseFilter(ReviewResponseFilter filter);
    void setDateFilter(ReviewDateFilter filter);
    void setSort(ReviewSort sort);

    QList<CustomerReview> filteredReviews() const;
    QList<VersionChoice> versionChoices() const;
    QStringList availablePlatforms() const;
    bool hasActiveFilters() const;
    void clearFilters();
    void toggleRating(int stars);
    void dropStaleVersionFilter();
    void restoreFilters(const QString& appID);
    void showReviews(const ReviewFilterRequest& request);
    static std::optional<QString> versionID(const QString& releaseKey, const QList<CustomerReview>& reviews);
    const QHash<QString, Filters>& filtersByApp() const { return m_filtersByApp; }

Q_SIGNALS:
    void contentChanged();
    void stateChanged();
    void filterApplied();
    // A refresh failed (the text to show, the app it was for).
    void refreshFailed(const QString& message, const QString& appID);

private:
    void setSnapshot(const std::optional<ReviewsSnapshot>& snapshot);
    void setFailure(const std::optional<QString>& failure);
    void setRefreshing(bool refreshing);
    void readCachedSnapshot(std::function<void(std::optional<ReviewsSnapshot>)> then);
    void setFilters(const Filters& filters);

    Environment m_environment;
    ReviewTranslations* m_translations;
    std::optional<TrackedApp> m_app;
    std::optional<ReviewsSnapshot> m_snapshot;
    bool m_isRefreshing = false;
    std::optional<QString> m_failure;
    std::optional<double> m_ratingCount;
    std::optional<double> m_averageRating;
    // The latest rating summary read asked for: an earlier one that lands later is dropped.
    quint64 m_ratingSummaryRead = 0;
    bool m_ratingSummaryPending = false;
    QHash<QString, ReplyOverride> m_replyOverrides;
    Filters m_filters;
    ReviewSort m_sort = ReviewSort::mostRecent;
    quint64 m_generation = 0;
    QHash<QString, Filters> m_filtersByApp;
    int m_appliedFilterSerial = 0;
    std::shared_ptr<void> m_demoWait;
    // While the new app's stored snapshot is still being read, a remembered version filter is kept
    // unchecked; the read checks it.
    bool m_snapshotPending = false;
    // Reads of the stored snapshot not yet answered, also those of an earlier generation.
    int m_snapshotReads = 0;
    // Cancelled by the destructor: no worker answer reaches a half-destroyed owner.
    qsw::CancelToken m_cancel;
};

}  // namespace orv
