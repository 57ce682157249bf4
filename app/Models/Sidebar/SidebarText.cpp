/*
 * Builds the sidebar's short app names and its status line. The short name is cut at the earliest
 * separator and falls back to the full name. The status line is the joined form of a list of
 * parts, which is put together from whichever fields of the status are set, in a fixed order; the
 * update time in it is formatted by the date function here.
 */
#include "app/Models/Sidebar/SidebarText.h"

#include <QStringList>

namespace orv {

namespace {

QString trimmedOfBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (start < end && blank(text.at(start))) ++start;
    while (end > start && blank(text.at(end - 1))) --end;
    return text.mid(start, end - start);
}

}  // namespace

QString SidebarText::shortName(const QString& name) {
    qsizetype cut = -1;
    const auto consider = [&cut](qsizetype at) {
        // Keeps the smallest position found, so the order in which separators are tried does not
        // matter. In "Photo-Edit: Pro" the colon at 10 is replaced by the hyphen at 5, leaving
        // "Photo".
        if (at >= 0 && (cut < 0 || at < cut)) cut = at;
    };
    for (const QString& separator :
         {QStringLiteral(":"), QStringLiteral("-"), QStringLiteral("\u2013"), QStringLiteral("\u2014")})
        consider(name.indexOf(separator));
    // " by" ends the name only as a word, so "Count bytes" stays whole.
    for (qsizetype at = name.indexOf(QLatin1String(" by")); at >= 0;
         at = name.indexOf(QLatin1String(" by"), at + 1)) {
        const qsizetype after = at + 3;
        // In "Count bytes by Acme" the match at 5 is followed by "t" and skipped; the one at 11 is
        // followed by a space and gives "Count bytes". The first whole word is the earliest, so
        // the search can stop there.
        if (after == name.size() || name.at(after) == u' ') {
            consider(at);
            break;
        }
    }
    if (cut < 0) return name;
    const QString prefix = trimmedOfBlanks(name.left(cut));
    // A name that starts with a separator, such as ": Notes", leaves nothing before it and is
    // shown in full.
    return prefix.isEmpty() ? name : prefix;
}

QString SidebarText::updatedDate(const QDateTime& date, const QLocale& locale, const QTimeZone& zone) {
    const QDateTime local = date.toTimeZone(zone);
    const int hour = local.time().hour();
    // Hours 0 and 12 both show as 12, and 13 shows as 1; am or pm is chosen from the 24-hour
    // value.
    const int clockHour = hour % 12 == 0 ? 12 : hour % 12;
    // The locale supplies the month name only; the order of the date, " at " and the am/pm clock
    // are the same in every locale.
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(" at ") +
           QString::number(clockHour) + u':' +
           QStringLiteral("%1").arg(local.time().minute(), 2, 10, QChar(u'0')) +
           (hour < 12 ? QStringLiteral("am") : QStringLiteral("pm"));
}

QString SidebarText::statusLine(const Status& status, const QLocale& locale, const QTimeZone& zone) {
    return statusParts(status, locale, zone).join(QStringLiteral("   "));
}

QStringList SidebarText::statusParts(const Status& status, const QLocale& locale, const QTimeZone& zone) {
    QStringList parts;
    if (status.updatedAt && status.updatedAt->isValid())
        parts.append(QStringLiteral("Updated ") + updatedDate(*status.updatedAt, locale, zone));
    // A running sync hides the previous failure, which shows again only if lastError is still set
    // once syncing is false.
    if (status.syncing)
        parts.append(QStringLiteral("Syncing…"));
    else if (status.lastError)
        parts.append(QStringLiteral("Last refresh failed: ") + *status.lastError);
    // An import goes on in the account's syncs: after a failed one it waits on what the failure says.
    if (status.importingSales && (status.syncing || !status.lastError))
        parts.append(QStringLiteral("Importing sales\u2026"));
    if (status.ratingsFetch) {
        // A count is shown from two apps up; "1 of 1" would say nothing.
        if (status.ratingsFetch->total < 2)
            parts.append(QStringLiteral("Updating ratings…"));
        else
            parts.append(QStringLiteral("Updating ratings… (%1 of %2)")
                             .arg(status.ratingsFetch->index)
                             .arg(status.ratingsFetch->total));
    } else if (status.ratingsError) {
        // Used as it stands, without a prefix, so the text has to make sense on its own in the
        // status line.
        parts.append(*status.ratingsError);
    }
    return parts;
}

}  // namespace orv
