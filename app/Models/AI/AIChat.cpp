/*
 * Converts chats and their messages to and from JSON, checks the multiple-choice question an
 * answer may carry, decides whether a saved conversation can be continued, and makes short titles
 * from free text. Reading and writing share one date form, so a date that toJson writes is read
 * back the same way. The question parser rejects a body of the wrong shape but tolerates single
 * unusable options. titleFromQuestion only picks a line and leaves the rest to cleanTitle.
 */
#include "app/Models/AI/AIChat.h"

#include <QSet>

#include "Services/AI/AIOneShot.h"
#include "platform/JsonCoding.h"
#include "utils/StringExtras.h"

namespace orv {

namespace {

constexpr auto kDates = json::DateForm::iso8601;

QString trimmedText(const QString& text) {
    return qsw::trimmed(text, qsw::whitespaceAndNewlineCharacters());
}

}  // namespace

AIChatMessage AIChatMessage::fromJson(const json::Object& object) {
    AIChatMessage message;
    // The fallback is the member's own initial value, so the default role is kept in one place,
    // the struct.
    message.rawRole = object.get<QString>(QStringLiteral("role"), message.rawRole);
    message.text = object.get<QString>(QStringLiteral("text"), QString());
    if (auto at = object.getOptionalDate(QStringLiteral("at"), kDates)) message.at = *at;
    message.wasInterrupted = object.get<bool>(QStringLiteral("wasInterrupted"), false);
    return message;
}

QJsonObject AIChatMessage::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("role"), rawRole)
        .set(QStringLiteral("text"), text)
        .setDate(QStringLiteral("at"), at, kDates)
        .set(QStringLiteral("wasInterrupted"), wasInterrupted);
}

std::optional<AIChatQuestion> AIChatQuestion::parse(const QString& body) {
    const std::optional<QJsonObject> object = AIOneShot::jsonObject(body);
    if (!object) return std::nullopt;
    const QJsonValue questionValue = object->value(QStringLiteral("question"));
    if (!questionValue.isString()) return std::nullopt;
    const QString question = trimmedText(questionValue.toString());
    if (question.isEmpty()) return std::nullopt;
    const QJsonValue optionsValue = object->value(QStringLiteral("options"));
    if (!optionsValue.isArray()) return std::nullopt;
    QList<Option> options;
    QSet<QString> labels;
    for (const QJsonValue& entry : optionsValue.toArray()) {
        // An entry that is not an object rejects the whole question, while an object without a
        // usable label is merely skipped below.
        if (!entry.isObject()) return std::nullopt;
        const QJsonObject option = entry.toObject();
        const QJsonValue labelValue = option.value(QStringLiteral("label"));
        if (!labelValue.isString()) continue;
        const QString label = trimmedText(labelValue.toString());
        // Labels are compared after trimming and with case: "Yes" and " Yes " count as one, "Yes"
        // and "yes" as two. The first of equal labels wins and keeps its detail.
        if (label.isEmpty() || labels.contains(label)) continue;
        labels.insert(label);
        std::optional<QString> detail;
        const QJsonValue detailValue = option.value(QStringLiteral("detail"));
        if (detailValue.isString() && !trimmedText(detailValue.toString()).isEmpty())
            detail = trimmedText(detailValue.toString());
        options.append({label, detail});
    }
    // Counted after the skipping, so a list of "A", " A " and "" leaves one option and gives no
    // question.
    if (options.size() < 2) return std::nullopt;
    return AIChatQuestion{question, options.mid(0, 4)};
}

std::optional<QString> AIChat::resumeIDFor(AIBackend backend) const {
    if (!resumeID || resumeID->isEmpty() || !rawBackend) return std::nullopt;
    // The stored backend is raw text and may name one this program does not know; that ends in no
    // identifier, just as a different backend does.
    const std::optional<AIBackend> answered = AIBackend::fromRawValue(*rawBackend);
    if (!answered || *answered != backend) return std::nullopt;
    return resumeID;
}

// Splits at white space and joins the pieces with single spaces, then trims and, if needed,
// shortens. "  How are\n my  sales? " becomes "How are my sales".
QString AIChat::cleanTitle(const QString& text) {
    QStringList pieces;
    QString piece;
    // Goes through UTF-16 units, which keeps surrogate pairs whole: no white space character lies
    // outside the basic plane, so a split never falls inside a pair.
    for (const QChar c : text) {
        if (qsw::contains(qsw::whitespaceAndNewlineCharacters(), c.unicode())) {
            if (!piece.isEmpty()) pieces.append(piece);
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    // Text that does not end in white space still has its last word here.
    if (!piece.isEmpty()) pieces.append(piece);
    static const qsw::CharacterSet edges =
        qsw::CharacterSet::fromCharacters(u"\"\u201C\u201D'\u2019.,;:!?- ");
    const QString joined = qsw::trimmed(pieces.join(QLatin1Char(' ')), edges);
    if (joined.isEmpty()) return QString::fromLatin1(defaultTitle);
    if (qsw::characterCount(joined) <= titleLimit) return joined;
    // The count above is over the limit, so a prefix of this length exists and can be
    // dereferenced.
    const QString head = *qsw::checkedPrefix(joined, titleLimit);
    // Cuts at the last space within the first 48 characters, which drops the word the limit falls
    // in. A single word longer than that has no space and is cut at the limit itself.
    const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
    QString title = head;
    if (space >= 0) {
        static const qsw::CharacterSet wordEdges = qsw::CharacterSet::fromCharacters(u" ,;:-");
        const QString beforeSpace = qsw::trimmed(head.left(space), wordEdges);
        if (!beforeSpace.isEmpty()) title = beforeSpace;
    }
    // The ellipsis comes on top of the limit, so a title can be 49 characters long.
    return title + QChar(0x2026);
}

QString AIChat::titleFromQuestion(const QString& question) {
    const QStringList lines = question.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return cleanTitle(lines.isEmpty() ? QString() : lines.first());
}

AIChat AIChat::fromJson(const json::Object& object) {
    AIChat chat;
    chat.id = object.get<QUuid>(QStringLiteral("id"));
    chat.appID = object.get<QString>(QStringLiteral("appID"));
    chat.createdAt = object.getDate(QStringLiteral("createdAt"), kDates);
    chat.title = object.get<QString>(QStringLiteral("title"), chat.title);
    chat.titleIsGenerated = object.get<bool>(QStringLiteral("titleIsGenerated"), true);
    // Falls back to the creation date, so createdAt has to be read before this line.
    chat.updatedAt = object.getOptionalDate(QStringLiteral("updatedAt"), kDates).value_or(chat.createdAt);
    chat.rawBackend = object.getOptional<QString>(QStringLiteral("backend"));
    chat.resumeID = object.getOptional<QString>(QStringLiteral("resumeID"));
    chat.modelID = object.getOptional<QString>(QStringLiteral("modelID"));
    chat.messages = object.get<QList<AIChatMessage>>(QStringLiteral("messages"), {});
    return chat;
}

QJsonObject AIChat::toJson() const {
    return json::ObjectBuilder()
        .set(QStringLiteral("id"), id)
        .set(QStringLiteral("appID"), appID)
        .set(QStringLiteral("title"), title)
        .set(QStringLiteral("titleIsGenerated"), titleIsGenerated)
        .setDate(QStringLiteral("createdAt"), createdAt, kDates)
        .setDate(QStringLiteral("updatedAt"), updatedAt, kDates)
        .set(QStringLiteral("backend"), rawBackend)
        .set(QStringLiteral("resumeID"), resumeID)
        .set(QStringLiteral("modelID"), modelID)
        .set(QStringLiteral("messages"), messages);
}

}  // namespace orv
