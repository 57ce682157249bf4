/*
 * Builds the text block that tells the chat model which app and view the user has open and what
 * day it is.
 */
#include "app/Models/AI/AIContext.h"

#include "platform/DayMath.h"

namespace orv {

QString AIContext::block(const QDateTime& now) const {
    QStringList lines{QStringLiteral("<context>")};
    if (!app) {
        lines.append(QStringLiteral("No app is selected."));
    } else {
        lines.append(QStringLiteral("Selected app: \u201C") + app->name + QStringLiteral("\u201D (app ID ") +
                     app->id + QStringLiteral(", currency ") + app->currency + QStringLiteral(")"));
        // hasData counts only with an app selected; without one, neither the path nor the no-data
        // sentence is written.
        if (hasData)
            lines.append(QStringLiteral("Its daily analytics: ") + app->id + QStringLiteral("/daily.csv"));
        else
            lines.append(QStringLiteral(
                "It has no analytics or sales data yet, so there is no daily.csv for it: it may not be live "
                "on "
                "the App Store yet, or Orvenna hasn't collected its first reports. Never read this as zero "
                "downloads or sales. If asked for figures, say they will appear once the app is live and its "
                "first reports arrive. Its listing and anything else that doesn't need figures can still be "
                "worked on."));
    }
    lines.append(QStringLiteral("Current view: ") + viewDescription);
    const qint64 seconds = now.toSecsSinceEpoch();
    // Division rounds toward zero, so seconds before 1970 are shifted first to round down: -1
    // gives (-1 - 86399) / 86400 = -1, the day before the epoch, where plain division would give
    // 0. Epoch seconds carry no time zone, so a local `now` still yields the UTC day.
    const qint64 day = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    lines.append(QStringLiteral("Today (UTC): ") + DayMath::dayString(day));
    lines.append(QStringLiteral("</context>"));
    return lines.join(QLatin1Char('\n'));
}

}  // namespace orv
