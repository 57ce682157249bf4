#pragma once
// A transient error card over the top of a main window: an identity, an optional bold title, the
// message and at most one button. A producer builds the id from the kind of failure and, where it
// concerns one app, the app's id ("refresh-<appID>", "review-translation"), so a repeated failure
// replaces its card instead of stacking a copy. A toast about one app names it: a window shows it
// only while that app is the window's.
#include <QString>
#include <functional>
#include <optional>

namespace orv {

struct Toast {
    struct Action {
        QString title;
        // What the button does; run once, on the main thread, after the toast left the centre.
        std::function<void()> run;
    };

    QString id;
    std::optional<QString> title;
    QString message;
    std::optional<Action> action;
    // The app the failure is about; none for one that concerns no app.
    std::optional<QString> appID = std::nullopt;

    // id, title, message, app and the action's title; the closures are never compared.
    bool operator==(const Toast& other) const;

    // The accessible name of the card: title and message, those present, joined by ". ".
    QString accessibleName() const;
};

}  // namespace orv
