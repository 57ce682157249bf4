// The listing changes an AI chat answer proposes, from the body of its block. A body is read or
// refused, the same each time; a proposal read holds at least one change, each with a locale, a
// platform only on a version field and never empty, one-line fields on one line and long ones with
// Unix line breaks; reading it back from its own JSON gives it again (the tidying is done once for
// all); and its requests are replaces, one per target.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "app/Models/Listing/ListingFixProposal.h"

namespace {

using namespace orv;

const ListingFix::Source& source() {
    static const ListingFix::Source made = [] {
        ListingFix::Source source;
        source.appName = QStringLiteral("Snapshot");
        source.primaryLocale = QStringLiteral("en-US");
        ListingFix::Record record;
        record.editable = true;
        source.versions.insert(QStringLiteral("IOS"), record);
        source.versions.insert(QStringLiteral("MAC_OS"), record);
        return source;
    }();
    return made;
}

QJsonObject asJson(const ListingFixProposal& proposal) {
    QJsonArray changes;
    for (const ListingFixProposal::Item& item : proposal.items) {
        QJsonObject change{{QStringLiteral("field"), ListingFix::rawValue(item.field)},
                           {QStringLiteral("locale"), item.locale},
                           {QStringLiteral("text"), item.text}};
        if (item.platform) change.insert(QStringLiteral("platform"), *item.platform);
        changes.append(change);
    }
    QJsonObject object{{QStringLiteral("changes"), changes}};
    if (proposal.appID) object.insert(QStringLiteral("appId"), *proposal.appID);
    return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString body = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<ListingFixProposal> proposal = ListingFixProposal::parse(body);
    FUZZ_CHECK(ListingFixProposal::parse(body) == proposal);
    if (!proposal) return 0;
    FUZZ_CHECK(!proposal->items.isEmpty());
    for (const ListingFixProposal::Item& item : proposal->items) {
        FUZZ_CHECK(!item.locale.isEmpty());
        FUZZ_CHECK(!item.platform || !item.platform->isEmpty());
        FUZZ_CHECK(!ListingFix::isAppInfoField(item.field) || !item.platform);
        FUZZ_CHECK(!item.text.contains(u'\r'));
        FUZZ_CHECK(ListingFix::isLongText(item.field) || !item.text.contains(u'\n'));
    }
    const QString again = QString::fromUtf8(QJsonDocument(asJson(*proposal)).toJson(QJsonDocument::Compact));
    FUZZ_CHECK(ListingFixProposal::parse(again) == proposal);

    const QList<ListingFix::Request> requests = proposal->requests(source());
    FUZZ_CHECK(!requests.isEmpty());
    for (qsizetype i = 0; i < requests.size(); ++i) {
        FUZZ_CHECK(requests[i].edit.kind == ListingFix::Edit::Kind::replace);
        for (qsizetype j = i + 1; j < requests.size(); ++j) {
            const ListingFix::Target& a = requests[i].target;
            const ListingFix::Target& b = requests[j].target;
            FUZZ_CHECK(!(a.field == b.field && a.locale == b.locale && a.platform == b.platform));
        }
    }
    return 0;
}
