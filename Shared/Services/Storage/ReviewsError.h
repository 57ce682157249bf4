#pragma once
// Why the customer reviews reader cannot read an app's reviews: the demo app has sample reviews
// only, or no connected account matches the app's account.
#include "platform/Error.h"

namespace orv {

class ReviewsError : public Error {
public:
    enum class Kind { demoApp = 1, noAccount };

    static ReviewsError demoApp() {
        return ReviewsError(Kind::demoApp, QStringLiteral("Demo apps use sample reviews."));
    }
    static ReviewsError noAccount() {
        return ReviewsError(
            Kind::noAccount,
            QStringLiteral("This app\u2019s App Store Connect account is no longer connected."));
    }

    Kind kind() const { return Kind(code()); }

private:
    ReviewsError(Kind kind, const QString& description) : Error(description, int(kind)) {}
};

}  // namespace orv
