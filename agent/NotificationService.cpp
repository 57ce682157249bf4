/*
 * Turns sync results, insights, reviews and discovered apps into desktop notifications, each gated
 * by a user setting. Most reports build their text at once and go through post(), which only logs
 * a failure. Reviews take a longer path: the notification still on screen is asked for first, and
 * its stored count and lines are merged into the new one. That makes the notification's own user
 * info the only memory of earlier reviews. Clicks come back through the handler set in the
 * constructor and end in onOpen.
 */
#include "agent/NotificationService.h"

#include <QJsonValue>
#include <QPointer>
#include <algorithm>

#include "Services/Storage/DataStore.h"
#include "Services/Sync/MetricsPublication.h"
#include "platform/AppLog.h"
#include "platform/ValueFormatting.h"
#include "utils/Dispatch.h"
#include "utils/JSONHelpers.h"

namespace orv {

namespace {

// Log lines name an app through this reference, while the notification's user info carries the
// plain id.
QString appReference(const TrackedApp& app) {
    return AppLog::reference(QStringLiteral("app"), app.id);
}

// "reviewCount" as an integer: the JSON kept by the notification layer gives numbers back as doubles.
qint64 storedReviewCount(const QVariant& value) {
    bool ok = false;
    const double number = value.toDouble(&ok);
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                         value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Double;
    if (!ok || !numeric || number != std::floor(number)) return 0;
    return qsw::jsonInteger(QJsonValue(number)).value_or(0);
}

// Takes both forms the lines can have: the QStringList that reportReviews() stores and the
// QVariantList that JSON gives back. One entry that is not a string discards the whole list.
QStringList storedReviewLines(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList) return {};
    QStringList lines;
    for (const QVariant& line : value.toList()) {
        if (line.typeId() != QMetaType::QString) return {};
        lines << line.toString();
    }
    return lines;
}

}  // namespace

NotificationService::NotificationService(DataStore& store, DesktopNotifications& center, QObject* parent)
    : QObject(parent), m_store(store), m_center(center) {
    m_center.setActivationHandler([this](const QVariantMap& userInfo) {
        const std::optional<NotificationLink> link = NotificationLink::fromUserInfo(userInfo);
        // onOpen is looked up when the deferred call runs, so it may be set after construction. It
        // is called even when the user info yields no link.
        qsw::mainAsync(this, [this, link] {
            if (onOpen) onOpen(link);
        });
    });
}

void NotificationService::post(const DesktopNotifications::Request& request, const QString& failureLine) {
    m_center.add(request, this, [failureLine](std::optional<QString> error) {
        if (error) ORV_LOG(failureLine + *error);
    });
}

void NotificationService::reportSync(const TrackedApp& app, const std::optional<AppMetricsFile>& previous,
                                     const AppMetricsFile& current, bool userInitiated) {
    if (!m_store.settings().notifyOnNewData) return;
    const auto change = MetricsPublication::newestMetricsChange(previous, current);
    // After a sync the user started, only an app's first data is worth a notification; later new
    // or updated days are posted for automatic syncs alone.
    if (!change || (userInitiated && !change->isFirstData)) return;
    QString body;
    if (change->isFirstData)
        body = QStringLiteral("Your first analytics are ready.");
    else
        body = (change->isNewDay ? QStringLiteral("New analytics are available for %1.")
                                 : QStringLiteral("Updated analytics are available for %1."))
                   .arg(mediumDayLabel(change->day));
    post({QStringLiteral("newData.") + app.id, app.name, {}, body, {{QStringLiteral("appID"), app.id}}},
         QStringLiteral("Notifications: new-data post failed for %1: ").arg(appReference(app)));
}

// The lowest severity value comes first within a day. The final comparison by id makes the lead
// independent of the order in which the insights were passed in.
QList<Insight> NotificationService::orderedForNotification(QList<Insight> insights) {
    std::stable_sort(insights.begin(), insights.end(), [](const Insight& a, const Insight& b) {
        if (a.day != b.day) return a.day > b.day;
        if (a.severity != b.severity) return int(a.severity) < int(b.severity);
        return a.id() < b.id();
    });
    return insights;
}

void NotificationService::reportInsights(const TrackedApp& app, const QList<Insight>& added) {
    const SyncSettings& settings = m_store.settings();
    if (!settings.notifyOnNewInsight) return;
    QList<Insight> kept;
    for (const Insight& insight : added) {
        const Insight::Kind kind =
            Insight::Kind::fromRawValue(insight.rawKind).value_or(Insight::Kind::unknown);
        // Only a kind that has a title can be hidden. A raw kind this build does not know is
        // treated as unknown and goes through the same test.
        if (kind.title() && settings.hiddenInsightKinds.contains(kind.rawValue())) continue;
        kept << insight;
    }
    if (kept.isEmpty()) return;
    kept = orderedForNotification(kept);
    // A reference into kept, so the list must not change until the notification is posted. With
    // four insights the body is the lead's title followed by "and 3 more.", and a click leads to
    // the lead.
    const Insight& lead = kept.constFirst();
    const QString body =
        kept.size() == 1 ? lead.title : lead.title + QStringLiteral(" — and %1 more.").arg(kept.size() - 1);
    post({QStringLiteral("insights.") + app.id,
          app.name,
          {},
          body,
          {{QStringLiteral("appID"), app.id}, {QStringLiteral("insightID"), lead.id()}}},
         QStringLiteral("Notifications: insight post failed for %1: ").arg(appReference(app)));
}

QString NotificationService::notificationLine(const CustomerReview& review) {
    // The clamp keeps the line at five symbols: a rating of 3 gives three filled and two empty
    // stars, and 7 gives five filled ones.
    const int stars = int(std::clamp<qint64>(review.rating, 0, 5));
    QString line = QString(stars, QChar(0x2605)) + QString(5 - stars, QChar(0x2606));
    const QString title = review.title.value_or(QString()).trimmed();
    if (!title.isEmpty()) line += QStringLiteral(" \u201C") + title + QStringLiteral("\u201D");
    return line;
}

// A single review shows its line and its text; otherwise up to three lines are shown and the rest
// is counted. The remainder is measured against total, not against the lines at hand, so a total
// of 5 with only one line reads "and 4 more".
QString NotificationService::notificationBody(const QStringList& lines, qint64 total,
                                              const std::optional<QString>& singleBody) {
    QStringList parts;
    if (total == 1 && !lines.isEmpty()) {
        parts << lines.constFirst();
        const QString body = singleBody.value_or(QString()).trimmed();
        if (!body.isEmpty()) parts << body;
    } else {
        parts = lines.mid(0, 3);
        if (parts.size() < total) parts << QStringLiteral("and %1 more").arg(total - parts.size());
    }
    return parts.join(QLatin1Char('\n'));
}

void NotificationService::reportReviews(const TrackedApp& app, const QList<CustomerReview>& added,
                                        QObject* context, std::function<void()> done) {
    // Every path ends here, including the one that posts nothing, so a caller waiting to go on to
    // the next app is not left hanging. done is dropped if context is null or has been destroyed
    // by then.
    auto finish = [context = QPointer<QObject>(context), done] {
        if (context && done) qsw::mainAsync(context, done);
    };
    if (!m_store.settings().notifyOnNewReviews || added.isEmpty()) {
        finish();
        return;
    }
    const QString identifier = QStringLiteral("reviews.") + app.id;
    // The answer arrives through a callback, so app and added are captured by value. Until it has
    // arrived and the merged notification is handed over, a second call for the same app could
    // read the old count; waiting for done avoids that.
    m_center.delivered(this, [this, app, added, identifier,
                              finish](QList<DesktopNotifications::Delivered> shown) {
        // These stay at zero and empty when no review notification of this app is on screen, so
        // the count begins again once the user has dismissed it.
        qint64 earlierCount = 0;
        QStringList earlierLines;
        for (const auto& notification : shown)
            if (notification.identifier == identifier) {
                earlierCount = storedReviewCount(notification.userInfo.value(QStringLiteral("reviewCount")));
                earlierLines = storedReviewLines(notification.userInfo.value(QStringLiteral("reviewLines")));
                break;
            }
        QList<CustomerReview> newest = added;
        std::stable_sort(newest.begin(), newest.end(), [](const CustomerReview& a, const CustomerReview& b) {
            return a.createdDate > b.createdDate;
        });
        QStringList lines;
        for (const CustomerReview& review : newest) lines << notificationLine(review);
        lines += earlierLines;
        // With 4 reviews already shown and 2 new ones, total is 6 and lines holds 2 new plus 3
        // stored entries. The body then shows the first three and "and 3 more".
        const qint64 total = earlierCount + newest.size();
        const QString subtitle =
            total == 1 ? QStringLiteral("New review") : QStringLiteral("%1 new reviews").arg(total);
        // newest cannot be empty here because an empty added returned earlier. Its first body is
        // used only when total is 1, when it belongs to the one review shown.
        const QString body = notificationBody(lines, total, newest.constFirst().body);
        // Three lines are enough to store because the body never shows more; the full number
        // survives in reviewCount. The next call reads both keys back, so their names must match
        // the ones used above.
        const QVariantMap userInfo{{QStringLiteral("appID"), app.id},
                                   {QStringLiteral("destination"), QStringLiteral("reviews")},
                                   {QStringLiteral("reviewCount"), total},
                                   {QStringLiteral("reviewLines"), lines.mid(0, 3)}};
        const QString failure =
            QStringLiteral("Notifications: review post failed for %1: ").arg(appReference(app));
        m_center.add({identifier, app.name, subtitle, body, userInfo}, this,
                     [failure, finish](std::optional<QString> error) {
                         if (error) ORV_LOG(failure + *error);
                         // Runs after a failed post too, so one failure does not stop the caller's
                         // sequence.
                         finish();
                     });
    });
}

// Follows the insight setting, as reportReady() does. The identifier holds no app id, so a later
// discovery replaces the earlier notification whichever apps it names.
void NotificationService::reportAvailableApps(const QList<DiscoveredASCApp>& apps) {
    if (!m_store.settings().notifyOnNewInsight || apps.isEmpty()) return;
    const bool one = apps.size() == 1;
    const QString title =
        one ? QStringLiteral("New App Store Connect app") : QStringLiteral("New App Store Connect apps");
    const QString body =
        one ? apps.constFirst().name +
                  QStringLiteral(" is available. Open Orvenna to choose whether to track it.")
            : QStringLiteral("%1 new apps are available. Open Orvenna to choose which ones to track.")
                  .arg(apps.size());
    post({QStringLiteral("availableApps"), title, {}, body, {}},
         QStringLiteral("Notifications: app-discovery post failed: "));
}

void NotificationService::reportReady(const TrackedApp& app, const Insight& insight) {
    if (!m_store.settings().notifyOnNewInsight) return;
    // The insight id is part of the identifier, so finished reports on different insights of one
    // app stand side by side and only a repeat for the same insight replaces its predecessor.
    post({QStringLiteral("report.%1.%2").arg(app.id, insight.id()),
          app.name + QStringLiteral(" — ") + insight.title,
          {},
          insight.detail,
          {{QStringLiteral("appID"), app.id}, {QStringLiteral("insightID"), insight.id()}}},
         QStringLiteral("Notifications: report post failed for %1: ").arg(appReference(app)));
}

void NotificationService::requestAuthorization(QObject* context, std::function<void(bool, bool)> completion) {
    m_center.requestAuthorization(context, [completion](bool granted, std::optional<QString> error) {
        if (error) ORV_LOG(QStringLiteral("Notifications: authorization failed: %1").arg(*error));
        // The completion is called after an error as well, with whatever granted says.
        if (completion) completion(granted, false);
    });
}

}  // namespace orv
