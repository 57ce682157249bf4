/*
 * Turns fix requests into prompts for an AI writer and turns its answers back into texts for each
 * target. The path is items, then batches, then one prompt per batch, then parse with the same
 * items that went into that prompt. The item ids tie the two ends together: items assigns them,
 * prompt prints them and parse looks them up. No state is kept between the calls, so the caller
 * has to hold on to each batch until its answer arrives.
 */
#include "app/Models/Listing/ListingFixWriting.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>

#include "Catalog/AppStoreKnowledge.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "Model/Insights/PromptText.h"
#include "Model/Listing/ListingAICheck.h"
#include "Services/AI/AIOneShot.h"
#include "app/Models/Listing/ListingFixPlanning.h"

namespace orv {

namespace {

using Field = ListingFix::Field;
using Writing = ListingFix::Writing;

// A missing record, a missing localization and a missing value all come back as an empty string.
// Requests whose text is absent for different reasons can therefore still merge in items, and
// prompt shows each of them as "(empty)".
QString currentText(const ListingFix::Target& target, const ListingFix::Source& source) {
    const auto record = source.record(target.field, target.platform);
    if (!record) return {};
    const auto localization = ListingFix::Source::localization(target.locale, *record);
    if (!localization) return {};
    return localization->text(target.field).value_or(QString());
}

QString nameOf(const QString& locale) {
    return ListingCheck::languageName(locale);
}

}  // namespace

// A match on the primary locale returns at once, while the first description in any other locale
// is only held as a fallback. A primary description on the second platform therefore wins over a
// German one found on the first.
std::optional<QString> ListingFixWriting::appSummary(const ListingFix::Source& source) {
    std::optional<QString> first;
    for (const QString& platform : source.platforms())
        for (const ListingFix::Localization& localization : source.versions[platform].localizations) {
            if (!localization.description || localization.description->isEmpty()) continue;
            // Locale case is ignored here, unlike in items, where locales must match exactly.
            if (localization.locale.compare(source.primaryLocale, Qt::CaseInsensitive) == 0)
                return ListingText::leadingCharacters(*localization.description, summaryLimit);
            if (!first) first = localization.description;
        }
    if (!first) return std::nullopt;
    return ListingText::leadingCharacters(*first, summaryLimit);
}

QString ListingFixWriting::languageLabel(const QString& locale) {
    return nameOf(locale) + QStringLiteral(" (") + locale + u')';
}

// Each request is compared with the items made so far and joins the first that fits. The platform
// is not compared, so the same field and locale on two platforms with equal text cost one answer
// and receive the same wording.
QList<ListingFixWriting::Item> ListingFixWriting::items(const QList<ListingFix::Request>& requests,
                                                        const ListingFix::Source& source) {
    QList<Item> items;
    for (const ListingFix::Request& request : requests) {
        const QString current = currentText(request.target, source);
        bool merged = false;
        for (Item& item : items) {
            const ListingFix::Target& first = item.request.target;
            // Both texts are normalized before comparing, so an "é" stored as one code point
            // equals an "e" followed by a combining accent. Without this, texts that look
            // identical would become separate items.
            if (first.field == request.target.field && first.locale == request.target.locale &&
                item.request.edit == request.edit &&
                item.current.normalized(QString::NormalizationForm_C) ==
                    current.normalized(QString::NormalizationForm_C)) {
                item.targets.append(request.target);
                merged = true;
                break;
            }
        }
        // The number comes from the items kept, not from the requests seen. With three requests
        // where the second merges into the first, the ids are "w1" and "w2", without a gap.
        if (!merged)
            items.append({QStringLiteral("w") + QString::number(items.size() + 1),
                          request,
                          current,
                          {request.target}});
    }
    return items;
}

// Estimates how much text an item adds to a batch. A translation with its source text at hand
// weighs that text's length, and at least 1 so that an empty source still counts; other edits
// weigh what the field can hold.
int ListingFixWriting::weight(const Item& item) {
    const ListingFix::Edit& edit = item.request.edit;
    if (edit.isWrite() && edit.writing.kind == Writing::Kind::translation)
        return std::max<int>(1, int(ListingText::characterCount(edit.writing.text)));
    // A field's limit, with the long texts weighed as 2,000 characters (what a rewrite of one runs to).
    return std::min(ListingFix::limit(item.request.target.field), 2000);
}

// Fills batches greedily in the given order. With a budget of 6000 and weights 2000, 2000, 2000
// and 1, the first three share a batch because reaching the budget exactly is allowed, and the
// fourth opens the next one.
QList<QList<ListingFixWriting::Item>> ListingFixWriting::batches(const QList<Item>& items, int budget) {
    QList<QList<Item>> batches;
    int running = 0;
    for (const Item& item : items) {
        const int w = weight(item);
        // The empty check gives the first item a batch even when it fits the budget, since last()
        // below needs one to exist. An item of 7000 opens its own batch, and the sum it leaves
        // behind pushes the next item into another.
        if (batches.isEmpty() || running + w > budget) {
            batches.append(QList<Item>());
            running = 0;
        }
        batches.last().append(item);
        running += w;
    }
    return batches;
}

// The wording depends on the kind of writing and, for some kinds, on the field or on whether there
// is a current text. It covers the task alone; limits and general rules stand once in prompt.
QString ListingFixWriting::instruction(const Item& item, const ListingFix::Source& source) {
    const ListingFix::Edit& edit = item.request.edit;
    if (!edit.isWrite()) return {};
    const Writing& writing = edit.writing;
    const Field field = item.request.target.field;
    switch (writing.kind) {
        case Writing::Kind::translate: {
            QString text =
                QStringLiteral("The current text is still in ") + nameOf(writing.fromLocale) +
                QStringLiteral(". Translate it naturally for this language rather than word for word.");
            // The original is quoted only when the app info has that locale and a value for this
            // field; otherwise the task stands without it. It is put on one line because it sits
            // inside a sentence.
            if (source.appInfo)
                if (const auto original =
                        ListingFix::Source::localization(writing.fromLocale, *source.appInfo))
                    if (const auto& value = original->text(field))
                        text += QStringLiteral(" The ") + nameOf(writing.fromLocale) +
                                QStringLiteral(" original is “") + PromptText::oneLine(*value) +
                                QStringLiteral("”.");
            return text;
        }
        case Writing::Kind::avoidTitleWords:
            return QStringLiteral("Rewrite the subtitle so it no longer repeats ") +
                   ListingCheck::quotedList(writing.words, 5) +
                   QStringLiteral(
                       " from the title. Spend its characters on different words people search for.");
        // Keywords are a single line and fit inside the sentence. Other texts go in a fenced block
        // after it, so the line breaks the task asks to keep are still visible.
        case Writing::Kind::translation:
            if (field == Field::keywords)
                return QStringLiteral(
                           "Replace the current text with this language’s keywords, based on these ") +
                       nameOf(writing.fromLocale) + QStringLiteral(" keywords: “") +
                       PromptText::oneLine(writing.text) +
                       QStringLiteral(
                           "”. Use the words people searching in this language would type, not a "
                           "word-for-word translation.");
            return QStringLiteral("Replace the current text with a translation of this ") +
                   nameOf(writing.fromLocale) +
                   QStringLiteral(
                       " text. Translate it naturally for this language rather than word for word, and "
                       "keep its line breaks and lists:\n") +
                   PromptText::fenced(writing.text);
        case Writing::Kind::expand:
            return QStringLiteral(
                "The description is short. Expand it into a fuller description of at least 300 "
                "characters, keeping the current text’s meaning and tone.");
        // The order of the checks matters: keywords get their own task even when empty, then an
        // empty text gets a "write" task, and only existing text gets the "make better use" task
        // with the field's limit.
        case Writing::Kind::fill:
            if (field == Field::keywords)
                return QStringLiteral(
                    "Keep the useful terms and add more search terms, using close to the full 100 "
                    "characters.");
            if (item.current.isEmpty())
                return QStringLiteral("Write a subtitle that says what the app does for its users.");
            return QStringLiteral("Make better use of the ") + QString::number(ListingFix::limit(field)) +
                   QStringLiteral(" characters with words people search for, keeping what works.");
    }
    return {};
}

// Builds the fixed rules and output format first, then the app's summary, then one block per item.
// The items have to carry the ids given by items, because the answer is matched by nothing else.
QString ListingFixWriting::prompt(const QList<Item>& items, const ListingFix::Source& source) {
    QStringList lines{
        QStringLiteral(
            "You are helping an app's developer update parts of its App Store listing. Orvenna shows "
            "your text beside the current text, and the developer decides whether to save it to App "
            "Store Connect. Write exactly what they would type into App Store Connect."),
        ListingAICheck::setupNotice(),
        QString(),
        AppStoreKnowledge::text(),
        QString(),
        QStringLiteral("The app is “") + PromptText::oneLine(source.appName) + QStringLiteral("”."),
        QString(),
        QStringLiteral("RULES"),
        QStringLiteral(
            "- Stay within each field’s character limit. Count every character, including spaces."),
        QStringLiteral("- Write in the field’s own language."),
        QStringLiteral(
            "- Only claim what the listing already says the app does. Don’t invent features, prices, "
            "awards or numbers."),
        QStringLiteral("- A title keeps the app’s brand name."),
        QStringLiteral(
            "- Keywords are one line of terms separated by commas with no spaces beside the commas. "
            "Don’t repeat a word, and don’t use words already in that language’s title or subtitle."),
        QString(),
        QStringLiteral("OUTPUT FORMAT — reply with only one JSON object and no other text:"),
        QStringLiteral("{\"items\":[{\"id\":\"w1\",\"text\":\"New text\"}]}"),
        QStringLiteral("Include every id below exactly once."),
    };
    // Without any description the whole section is left out, heading included.
    if (const auto summary = appSummary(source)) {
        lines << QString() << QStringLiteral("WHAT THE APP DOES (from its description)")
              << PromptText::quoted(*summary);
    }
    lines << QString() << QStringLiteral("FIELDS TO WRITE");
    for (const Item& item : items) {
        const ListingFix::Target& target = item.request.target;
        lines << QString();
        lines << u'[' + item.id + QStringLiteral("] ") + ListingFix::title(target.field).toUpper() +
                     QStringLiteral(", ") + languageLabel(target.locale) + QStringLiteral(", at most ") +
                     QString::number(ListingFix::limit(target.field)) + QStringLiteral(" characters.");
        lines << QStringLiteral("Task: ") + instruction(item, source);
        // An explicit "(empty)" tells the writer that there is no text, which an empty fenced
        // block would leave unclear.
        lines << QStringLiteral("Current text: ") +
                     (item.current.isEmpty() ? QStringLiteral("(empty)") : PromptText::fenced(item.current));
        // The title and subtitle of the same language are given because the rules forbid keywords
        // that repeat their words. Each is left out when it is the field being written, as it
        // already stands there as the current text.
        const auto names =
            source.appInfo ? ListingFix::Source::localization(target.locale, *source.appInfo) : std::nullopt;
        if (names) {
            if (target.field != Field::name && !names->name.value_or(QString()).isEmpty())
                lines << QStringLiteral("Its title, for context: “") + PromptText::oneLine(*names->name) +
                             QStringLiteral("”");
            if (target.field != Field::subtitle && !names->subtitle.value_or(QString()).isEmpty())
                lines << QStringLiteral("Its subtitle, for context: “") +
                             PromptText::oneLine(*names->subtitle) + QStringLiteral("”");
        }
    }
    return lines.join(u'\n');
}

// No result means the answer could not be read at all, while an empty hash means it was readable
// but held nothing usable. Callers can tell a broken reply from one whose texts were all skipped.
std::optional<QHash<ListingFix::Target, QString>> ListingFixWriting::parse(const QString& answer,
                                                                           const QList<Item>& items) {
    const auto object = AIOneShot::jsonObject(answer);
    if (!object) return std::nullopt;
    const QJsonValue array = object->value(QStringLiteral("items"));
    if (!array.isArray()) return std::nullopt;
    QHash<QString, QString> byID;
    for (const QJsonValue& element : array.toArray()) {
        // One element that is not an object rejects the whole answer, whereas an object with a
        // missing or non-string id or text is merely passed over below.
        if (!element.isObject()) return std::nullopt;
        const QJsonObject object = element.toObject();
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue text = object.value(QStringLiteral("text"));
        // The first text under an id wins. If "w1" comes twice, with "A" and then "B", "A" is
        // kept.
        if (id.isString() && text.isString() && !byID.contains(id.toString()))
            byID.insert(id.toString(), text.toString());
    }
    QHash<ListingFix::Target, QString> texts;
    // The loop runs over the items asked for, not over the answer, so texts under unknown ids are
    // never looked at.
    for (const Item& item : items) {
        const auto found = byID.constFind(item.id);
        if (found == byID.cend()) continue;
        const Field field = item.request.target.field;
        // Trimming and keyword tidying come before the length check, so characters they remove
        // don't count against the limit. A text that is exactly at the limit passes; a longer one
        // is skipped rather than cut.
        QString text = ListingText::trimmed(*found);
        if (field == Field::keywords) text = ListingFixPlanning::tidiedKeywords(text);
        if (text.isEmpty() || ListingText::characterCount(text) > ListingFix::limit(field)) continue;
        // Hands the one text to every target that was merged into the item, which undoes the
        // grouping done in items.
        for (const ListingFix::Target& target : item.targets) texts.insert(target, text);
    }
    return texts;
}

}  // namespace orv
