#pragma once
// Where a user notification or deep link leads: an app, its insights or reviews tab, and optionally
// one insight. The agent builds the link for its notifications; the application opens it.
//
// Link form: orvenna://<destination>?app=<appID>[&insight=<insightID>], the query values
// percent-encoded. Parsing is strict: the scheme "orvenna" and the host "insights" or "reviews"
// exactly (letter case included), and a non-empty first "app" item; anything else is no link.
#include <QString>
#include <QUrl>
#include <QVariantMap>
#include <array>
#include <optional>
#include <string_view>

#include "platform/TextEnum.h"

namespace orv {

struct NotificationLink {
    // "insights" or "reviews" exactly.
    class Destination : public TextEnum<Destination> {
    public:
        enum Value { insights, reviews };
        static constexpr int count = reviews + 1;
        static constexpr auto kRawValues = enumTexts<count>(u"insights", u"reviews");

        constexpr Destination() = default;
        constexpr Destination(Value value) : m_value(value) {}
        constexpr operator Value() const { return m_value; }

    private:
        Value m_value = insights;
    };

    // The tracked app's App Store identifier; never empty.
    QString appID;
    Destination destination;
    std::optional<QString> insightID;

    bool operator==(const NotificationLink&) const = default;

    // Reads a link from its text; nothing when it is not one of ours. The first "app" and
    // "insight" items count (in any order); an empty insight item means no insight.
    static std::optional<NotificationLink> fromUrl(const QString& url);
    QUrl url() const;

    // The link a tapped notification carries in its user info: "appID" (required, text),
    // "destination" ("reviews" selects reviews, anything else or nothing insights) and "insightID"
    // (text, optional). Nothing when "appID" is missing, not text or empty.
    static std::optional<NotificationLink> fromUserInfo(const QVariantMap& userInfo);
};

}  // namespace orv
