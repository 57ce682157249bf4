/*
 * Formats a moment as an English date and time with one ICU formatter, built on the first call and
 * kept from then on. Later calls set its time zone and format under the lock.
 */
#include "app/Models/Common/UpdatedDateText.h"

#include <unicode/dtfmtsym.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QByteArray>
#include <QMutex>
#include <QTimeZone>
#include <memory>

namespace orv {

QString updatedDateText(const QDateTime& date) {
    // ICU formatters are not thread-safe; one shared instance behind a lock.
    static QMutex mutex;
    static std::unique_ptr<icu::SimpleDateFormat> format = [] {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8("MMM d, yyyy 'at' h:mma"), icu::Locale("en_US"), status);
        if (U_FAILURE(status)) return std::unique_ptr<icu::SimpleDateFormat>();
        icu::DateFormatSymbols symbols(*made->getDateFormatSymbols());
        const icu::UnicodeString amPm[] = {icu::UnicodeString::fromUTF8("am"),
                                           icu::UnicodeString::fromUTF8("pm")};
        symbols.setAmPmStrings(amPm, 2);
        made->setDateFormatSymbols(symbols);
        return made;
    }();
    // A formatter ICU could not build stays null for the whole run, so callers then get the date
    // without its time.
    if (!format) return date.toString(QStringLiteral("MMM d, yyyy"));
    const QMutexLocker lock(&mutex);
    // Read on each call, so a changed system zone takes effect; adoptTimeZone takes ownership of
    // the new zone.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
    icu::UnicodeString text;
    format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), text);
    // The length is passed because the buffer need not end in a null.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace orv
