/*
 * Turns one language of a listing into an editable draft and carries it through AI suggestions to
 * review. Loading fills m_source first and then the texts of m_edit; a field's entry in that map
 * is what lets it be typed in, suggested, translated or reviewed. A suggestion goes from suggest
 * through the write closure to applyOutcome, which alone puts AI text in the draft. State is
 * changed by copying a value, altering the copy and passing it to set, so that a signal follows
 * only a real difference. Reviewing hands a filtered copy of the draft to a child model, whose
 * closing also closes this one.
 */
#include "app/Models/Listing/ListingEditModel.h"

#include "Model/AI/AIBackend.h"
#include "Model/Insights/ListingCheck.h"
#include "Model/Insights/ListingText.h"
#include "app/Models/Listing/ListingFieldWriting.h"
#include "app/Models/Listing/ListingFixPlanning.h"
#include "app/Models/Listing/ListingFixWriting.h"
#include "app/Models/Listing/ListingSheetCalls.h"

namespace orv {

using Field = ListingFix::Field;

ListingEditModel::ListingEditModel(const TrackedApp& app, const QString& platform,
                                   const std::optional<QString>& versionID, const QString& locale, bool hasAI,
                                   Environment environment, QObject* parent)
    : QObject(parent),
      m_app(app),
      m_platform(platform),
      m_versionID(versionID),
      m_locale(locale),
      m_environment(std::move(environment)),
      m_hasAI(hasAI) {
    // Locale and platform are set once here. Later code alters copies of m_edit and replaces only
    // texts and marks, so both survive a reload.
    m_edit.locale = locale;
    m_edit.platform = platform;
}

ListingEditModel::~ListingEditModel() {
    // The read started by load holds this token, so a model that goes away while loading signals
    // it to stop.
    m_cancel.cancel();
}

QString ListingEditModel::title() const {
    const QString language = ListingCheck::languageName(m_edit.locale);
    // Until a source is loaded there is no version to name, so the title is the language alone.
    // Afterwards a version string of 2.1 gives "Version 2.1 in" followed by the language.
    if (!m_source) return ListingCheck::languageName(m_locale);
    const auto record = m_source->versionRecord(m_edit.platform);
    if (record && record->versionString)
        return QStringLiteral("Version ") + *record->versionString + QStringLiteral(" in ") + language;
    return language;
}

void ListingEditModel::load() {
    // Each load takes a new number, and the check passed to readSource compares it with the newest
    // one, so an earlier load can be recognised as outdated when a second one starts.
    const quint64 generation = ++m_loadGeneration;
    set(m_phase, Phase{Phase::Kind::loading, {}}, &ListingEditModel::phaseChanged);
    ListingSheetCalls::readSource(
        this, m_environment.prepareRead, m_cancel, m_environment.errorMessage,
        [this, generation] { return generation == m_loadGeneration; },
        [this](const ListingFix::Source& source) {
            set(m_source, std::optional<ListingFix::Source>(source), &ListingEditModel::sourceChanged);
            QMap<Field, QString> texts;
            for (Field field : editableFields()) {
                // Which record holds a field depends on the field, so it is looked up for each
                // one; name and subtitle may sit in a record with another state than the
                // version's.
                const auto record = m_source->record(field, m_edit.platform);
                if (!record) continue;
                // A live version that is no longer editable still takes promotional text, so that
                // one field gets through. blockedReason repeats this condition and has to change
                // together with it.
                if (!record->editable && !(record->isLive && field == Field::promotionalText)) continue;
                const auto localization = ListingFix::Source::localization(m_locale, *record);
                // A language without a resource ID gets no entry here, and blockedReason then asks
                // the user to add the language first.
                if (!localization || !localization->resourceID) continue;
                // A field with no stored text gets an empty string and not a missing entry,
                // because a missing entry would lock the field.
                texts.insert(field, localization->text(field).value_or(QString()));
            }
            // A reload replaces the draft texts with the stored ones and drops the translation
            // marks, so typed text does not survive it.
            ListingEdit edit = m_edit;
            edit.texts = texts;
            edit.translate.clear();
            set(m_edit, edit, &ListingEditModel::editChanged);
            set(m_phase, Phase{Phase::Kind::ready, {}}, &ListingEditModel::phaseChanged);
        },
        [this](const QString& message) {
            set(m_phase, Phase{Phase::Kind::failed, message}, &ListingEditModel::phaseChanged);
        });
}

QList<Field> ListingEditModel::editableFields() const {
    // With a live, locked version, only promotional text is offered, which leaves out name and
    // subtitle too. Before loading, or when no version record is found, the full list is returned.
    if (m_source)
        if (const auto record = m_source->versionRecord(m_platform);
            record && record->isLive && !record->editable)
            return {Field::promotionalText};
    return ListingFix::allFields();
}

std::optional<QString> ListingEditModel::blockedReason(Field field) const {
    // No reason is given both for a field that can be edited and while nothing is loaded, so an
    // empty result alone does not mean the field is editable.
    if (m_edit.texts.contains(field) || !m_source) return std::nullopt;
    const auto record = m_source->record(field, m_platform);
    if (!record || (!record->editable && !(field == Field::promotionalText && record->isLive)))
        return ListingFix::isAppInfoField(field)
                   ? QStringLiteral("App Store Connect isn’t accepting title and subtitle changes right now.")
                   : QStringLiteral("This version can’t be changed right now.");
    // Reached when the record accepts changes but load made no entry, which leaves the missing
    // language as the cause.
    return QStringLiteral("Add ") + ListingCheck::languageName(m_locale) +
           QStringLiteral(" to this version in App Store Connect first.");
}

void ListingEditModel::setText(const QString& text, Field field) {
    // Typing is ignored while this field waits for its suggestion, since the answer will replace
    // the draft; other fields stay open. Without an entry the text is dropped too, or a locked
    // field would slip into the draft.
    if (!m_edit.texts.contains(field) || m_suggestingField == field) return;
    QMap<Field, QString> failures = m_suggestFailures;
    // Typing clears this field's last failure message, even when the text ends up unchanged. The
    // saved draft and suggestion stay, because suggest compares the draft with them later.
    failures.remove(field);
    set(m_suggestFailures, failures, &ListingEditModel::suggestFailuresChanged);
    ListingEdit edit = m_edit;
    // Line breaks are normalised in long fields and removed from one-line fields at once, so the
    // draft, its length check and the review see the same text.
    edit.texts[field] = ListingFix::isLongText(field) ? ListingFixPlanning::unixLineBreaks(text)
                                                      : ListingFixPlanning::singleLine(text);
    set(m_edit, edit, &ListingEditModel::editChanged);
}

QStringList ListingEditModel::translationLocales(Field field) const {
    // Translation starts only from the primary language, compared without regard to case, and only
    // for a field in the draft. In other cases the empty list also makes canTranslate false.
    if (!m_source || m_locale.compare(m_source->primaryLocale, Qt::CaseInsensitive) != 0 ||
        !m_edit.texts.contains(field))
        return {};
    return ListingEdit::translationLocales(field, m_platform, m_locale, *m_source);
}

bool ListingEditModel::canTranslate(Field field) const {
    return !translationLocales(field).isEmpty() && !ListingText::isBlank(m_edit.texts.value(field));
}

void ListingEditModel::setTranslate(bool on, Field field) {
    // The mark is stored even where translation is not possible at the moment. reviewDraft filters
    // it, so a mark set on a text that is briefly blank is not lost.
    ListingEdit edit = m_edit;
    if (on)
        edit.translate.insert(field);
    else
        edit.translate.remove(field);
    set(m_edit, edit, &ListingEditModel::editChanged);
}

bool ListingEditModel::canSuggest(Field field) const {
    // m_suggestingField is one slot for the whole sheet, so a run for one field blocks suggestions
    // for the others as well. An open review blocks them too, because it works on a copy of the
    // draft.
    return m_hasAI && m_phase.kind == Phase::Kind::ready && !m_review && !m_suggestingField &&
           m_edit.texts.contains(field);
}

std::optional<QString> ListingEditModel::storedText(Field field, const QString& locale) const {
    // Reads m_source without a check, so callers must make sure that a source is loaded, as
    // suggest does.
    const auto record = m_source->record(field, m_platform);
    if (!record) return std::nullopt;
    const auto localization = ListingFix::Source::localization(locale, *record);
    if (!localization) return std::nullopt;
    return localization->text(field);
}

void ListingEditModel::suggest(Field field) {
    if (!canSuggest(field) || !m_source || !m_environment.write) return;
    ListingFieldWriting::Context context;
    context.appName = m_source->appName;
    context.field = field;
    context.locale = m_locale;
    const QString draft = m_edit.texts.value(field);
    // Asking again on an untouched suggestion sends the developer's own words, not the AI's. With
    // the draft "faster sync" replaced by "Syncing is now faster.", a second request sends "faster
    // sync" as notes; once the suggestion is edited, the edited text is sent.
    const bool stillSuggestion = m_suggestions.contains(field) && m_suggestions.value(field) == draft;
    context.notes = ListingText::trimmed(stillSuggestion ? m_savedDrafts.value(field) : draft);
    context.current = storedText(field, m_edit.locale).value_or(QString());
    for (Field other : ListingFix::allFields()) {
        if (other == field) continue;
        // Unsaved drafts win over stored texts, so the prompt sees the listing as it would be
        // after saving. Stored text fills in for fields that cannot be edited.
        if (m_edit.texts.contains(other))
            context.otherFields.insert(other, m_edit.texts.value(other));
        else if (const auto stored = storedText(other, m_edit.locale))
            context.otherFields.insert(other, *stored);
    }
    // In the primary language this would repeat the field's own current text, so it is left unset.
    if (m_locale.compare(m_source->primaryLocale, Qt::CaseInsensitive) != 0)
        context.primaryText = storedText(field, m_source->primaryLocale);
    context.primaryLocale = m_source->primaryLocale;
    context.appSummary = ListingFixWriting::appSummary(*m_source);
    if (field == Field::whatsNew && m_environment.listing)
        if (const auto snapshot = m_environment.listing())
            context.pastReleaseNotes = ListingEdit::pastReleaseNotes(*snapshot, m_platform, m_locale);
    const bool notesEmpty = context.notes.isEmpty();

    set(m_suggestingField, std::optional<Field>(field), &ListingEditModel::suggestingFieldChanged);
    QMap<Field, QString> failures = m_suggestFailures;
    failures.remove(field);
    set(m_suggestFailures, failures, &ListingEditModel::suggestFailuresChanged);
    // Taken just before the run starts, so the callback can tell its own run from one that was
    // cancelled or followed by another.
    const quint64 generation = ++m_suggestGeneration;
    m_environment.write(ListingFieldWriting::prompt(context), this,
                        [this, generation, field, notesEmpty](std::optional<AIOneShot::Outcome> outcome) {
                            // Both checks are needed for a late answer: the number rejects a
                            // cancelled run even when the same field is being suggested again.
                            if (generation != m_suggestGeneration || m_suggestingField != field) return;
                            set(m_suggestingField, std::optional<Field>(),
                                &ListingEditModel::suggestingFieldChanged);
                            applyOutcome(field, outcome, notesEmpty);
                        });
}

void ListingEditModel::cancelSuggestion() {
    // Raising the number makes the pending callback return early. The field is released at once,
    // so a new suggestion can start before the old answer arrives.
    ++m_suggestGeneration;
    set(m_suggestingField, std::optional<Field>(), &ListingEditModel::suggestingFieldChanged);
}

void ListingEditModel::applyOutcome(Field field, const std::optional<AIOneShot::Outcome>& outcome,
                                    bool notesEmpty) {
    // The callback has just cleared m_suggestingField and signalled it, so a connected slot may
    // already have opened a review. The draft must not move away from the copy under review.
    if (m_review) return;
    QString failure;
    if (!outcome) {
        set(m_hasAI, false, &ListingEditModel::hasAIChanged);
        // No outcome at all is taken to mean that no assistant is set up. m_hasAI is switched off
        // as well, so canSuggest refuses from here on.
        failure = QStringLiteral("Set up an AI assistant in Settings to get suggestions.");
    } else if (outcome->error) {
        failure = AIBackend::isAuthFailure(*outcome->error)
                      ? QStringLiteral(
                            "Your AI assistant is signed out. Sign in from the chat panel and try again.")
                      : QStringLiteral("Couldn’t write a suggestion: ") + *outcome->error;
    } else if (const auto suggestion = outcome->text
                                           ? ListingFieldWriting::parseSuggestion(*outcome->text, field)
                                           : std::nullopt) {
        // Only the first suggestion saves the draft. After the draft "A" and the suggestions "B"
        // and "C", the saved text is still "A", so restoring leads back to the developer's words
        // and not to "B".
        if (!m_savedDrafts.contains(field)) {
            QMap<Field, QString> saved = m_savedDrafts;
            saved.insert(field, m_edit.texts.value(field));
            set(m_savedDrafts, saved, &ListingEditModel::savedDraftsChanged);
        }
        ListingEdit edit = m_edit;
        edit.texts[field] = *suggestion;
        set(m_edit, edit, &ListingEditModel::editChanged);
        // Kept beside the draft so that suggest can tell an untouched suggestion from an edited
        // one.
        QMap<Field, QString> suggestions = m_suggestions;
        suggestions.insert(field, *suggestion);
        set(m_suggestions, suggestions, &ListingEditModel::suggestionsChanged);
        if (m_environment.usage)
            m_environment.usage(
                QStringLiteral("Listing.fieldSuggested"),
                {{QStringLiteral("field"), ListingFix::rawValue(field)},
                 {QStringLiteral("notes"), notesEmpty ? QStringLiteral("no") : QStringLiteral("yes")},
                 {QStringLiteral("demo"),
                  m_app.isDemo.value_or(false) ? QStringLiteral("true") : QStringLiteral("false")}});
        // Success leaves here, as the code below the branches records a failure for the field.
        return;
    } else {
        // Covers an outcome with neither error nor text, and a text that parseSuggestion rejects,
        // for example one over the limit.
        failure = QStringLiteral("Your AI assistant’s answer couldn’t be used. Try again.");
    }
    QMap<Field, QString> failures = m_suggestFailures;
    failures.insert(field, failure);
    set(m_suggestFailures, failures, &ListingEditModel::suggestFailuresChanged);
}

void ListingEditModel::restoreDraft(Field field) {
    if (!m_savedDrafts.contains(field) || m_suggestingField == field) return;
    ListingEdit edit = m_edit;
    edit.texts[field] = m_savedDrafts.value(field);
    set(m_edit, edit, &ListingEditModel::editChanged);
    // Removing the saved draft and the suggestion together starts the field afresh: the next
    // suggestion saves the draft again, and the restored text counts as notes.
    QMap<Field, QString> saved = m_savedDrafts;
    saved.remove(field);
    set(m_savedDrafts, saved, &ListingEditModel::savedDraftsChanged);
    QMap<Field, QString> suggestions = m_suggestions;
    suggestions.remove(field);
    set(m_suggestions, suggestions, &ListingEditModel::suggestionsChanged);
}

ListingEdit ListingEditModel::reviewDraft() const {
    ListingEdit draft = m_edit;
    QSet<Field> kept;
    // Drops marks that no longer hold, such as one on a field that was emptied after it was
    // marked. m_edit keeps them, so they count again once text is typed.
    for (Field field : draft.translate)
        if (canTranslate(field)) kept.insert(field);
    draft.translate = kept;
    return draft;
}

bool ListingEditModel::canReviewChanges() const {
    if (m_phase.kind != Phase::Kind::ready || m_suggestingField || !m_source) return false;
    // A field outside the draft reads as an empty text and passes. One field over its limit blocks
    // the whole review.
    for (Field field : ListingFix::allFields())
        if (ListingText::characterCount(m_edit.texts.value(field)) > ListingFix::limit(field)) return false;
    // Asks for the very requests the review would get, so a draft that neither changes nor
    // translates anything cannot be reviewed.
    return !reviewDraft().requests(*m_source).isEmpty();
}

void ListingEditModel::cancel() {
    cancelSuggestion();
    Q_EMIT closed(false);
}

void ListingEditModel::reviewChanges() {
    if (!canReviewChanges()) return;
    // The review gets copies of the draft and the source and has this model as parent, so it is
    // destroyed with it at the latest.
    ListingFixModel* review =
        ListingFixModel::forEdit(m_app, reviewDraft(), *m_source, m_environment.review, this);
    connect(review, &ListingFixModel::backRequested, this, [this, review] {
        // The review is still sending its signal here, so it is deleted later. m_review is cleared
        // by hand because the QPointer would stay set until then and keep canSuggest false.
        review->deleteLater();
        m_review = nullptr;
        Q_EMIT reviewChanged();
    });
    connect(review, &ListingFixModel::closed, this, [this, review] {
        // What was saved is read from the review before closed goes out, since the owner may take
        // the sheet down in response.
        const bool saved = !review->saved().isEmpty();
        cancelSuggestion();
        Q_EMIT closed(saved);
    });
    m_review = review;
    Q_EMIT reviewChanged();
}

}  // namespace orv
