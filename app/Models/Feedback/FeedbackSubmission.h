#pragma once
// One feedback send as the form builds it and the client posts it. Everything is taken when the user
// presses Send; edits made while the send runs do not change it.
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

#include "app/Models/Feedback/FeedbackAttachment.h"
#include "app/Models/Feedback/FeedbackEnvironment.h"

namespace orv {

struct FeedbackSubmission {
    // The same title and text sent again after a failure keep their identifier, so the service can
    // tell a retry from new feedback.
    QUuid feedbackID;
    // The user's summary, trimmed; may be empty.
    QString title;
    // The user's description, trimmed; never empty.
    QString message;
    QString name;
    QString email;
    // Log excerpts; empty when the user chose not to include logs or nothing could be read.
    QString logs;
    QList<FeedbackEnvironmentRow> environment;
    std::optional<FeedbackAttachment> attachment;

    bool operator==(const FeedbackSubmission&) const = default;
};

}  // namespace orv
