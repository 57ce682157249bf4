#include "app/Models/AI/OpenRouterModelChooserContent.h"

#include <QCollator>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>
#include <utility>

namespace orv {

namespace {

using Row = OpenRouterModelChooserContent::Row;
using Heading = OpenRouterModelChooserContent::Heading;

// The order file names are sorted in: case-insensitive, accents counting, digits by value.
QCollator naturalOrder() {
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

// Sorts by menu title, then id; each title is worked out once.
QList<AIModelChoice> sorted(const QList<AIModelChoice>& models) {
    const QCollator collator = naturalOrder();
    QList<std::pair<QString, AIModelChoice>> titled;
    titled.reserve(models.size());
    for (const AIModelChoice& model : models) titled.append({model.menuTitle(), model});
    std::stable_sort(titled.begin(), titled.end(), [&collator](const auto& a, const auto& b) {
        const int byTitle = collator.compare(a.first, b.first);
        if (byTitle != 0) return byTitle < 0;
        return collator.compare(a.second.id, b.second.id) < 0;
    });
    QList<AIModelChoice> result;
    result.reserve(titled.size());
    for (auto& [title, model] : titled) result.append(std::move(model));
    return result;
}

}  // namespace

QList<Row> OpenRouterModelChooserContent::rows(const QList<AIModelChoice>& models, const QString& query,
                                               const QString& selectedID, const QStringList& recentIDs) {
    QList<AIModelChoice> unique;
    QSet<QString> listed;
    for (const AIModelChoice& model : models) {
        if (listed.contains(model.id)) continue;
        listed.insert(model.id);
        unique.append(model);
    }

    QList<Row> rows;
    const QString trimmed = query.trimmed();
    if (!trimmed.isEmpty()) {
        QList<AIModelChoice> found;
        for (const AIModelChoice& model : std::as_const(unique))
            if (model.menuTitle().contains(trimmed, Qt::CaseInsensitive) ||
                model.id.contains(trimmed, Qt::CaseInsensitive))
                found.append(model);
        for (const AIModelChoice& model : sorted(found)) rows.append(model);
        return rows;
    }

    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < unique.size(); ++i) byID.insert(unique[i].id, i);
    QSet<QString> seen;
    const auto addGroup = [&rows](const char* heading, const QList<AIModelChoice>& members) {
        if (members.isEmpty()) return;
        rows.append(Heading{QString::fromLatin1(heading)});
        for (const AIModelChoice& model : members) rows.append(model);
    };
    // An id seen before, or one the catalogue lacks, is skipped; either way it counts as seen.
    const auto take = [&](const QStringList& ids) {
        QList<AIModelChoice> members;
        for (const QString& id : ids) {
            if (seen.contains(id)) continue;
            seen.insert(id);
            if (const auto found = byID.constFind(id); found != byID.cend()) members.append(unique[*found]);
        }
        return members;
    };
    addGroup(currentHeading, take({selectedID}));
    addGroup(recentHeading, take(recentIDs));
    QList<AIModelChoice> rest;
    for (const AIModelChoice& model : std::as_const(unique))
        if (!seen.contains(model.id)) rest.append(model);
    addGroup(allHeading, sorted(rest));
    return rows;
}

QString OpenRouterModelChooserContent::countText(const QString& searchText, const QList<Row>& rows,
                                                 qsizetype catalogueSize) {
    if (searchText.isEmpty()) return QString::number(catalogueSize) + QStringLiteral(" models");
    const auto shown = std::count_if(rows.cbegin(), rows.cend(), [](const Row& row) {
        return std::holds_alternative<AIModelChoice>(row);
    });
    return QString::number(shown) + QStringLiteral(" of ") + QString::number(catalogueSize);
}

std::optional<qsizetype> OpenRouterModelChooserContent::initialSelection(const QList<Row>& rows,
                                                                         const QString& selectedID) {
    std::optional<qsizetype> first;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const auto* model = std::get_if<AIModelChoice>(&rows[i]);
        if (!model) continue;
        if (model->id == selectedID) return i;
        if (!first) first = i;
    }
    return first;
}

std::optional<AIModelChoice> OpenRouterModelChooserContent::model(const QList<Row>& rows, qsizetype index) {
    if (index < 0 || index >= rows.size()) return std::nullopt;
    if (const auto* model = std::get_if<AIModelChoice>(&rows[index])) return *model;
    return std::nullopt;
}

QStringList OpenRouterModelChooserContent::updatedRecentIDs(const QString& choosing,
                                                            const QStringList& recent,
                                                            const QString& defaultID, int limit) {
    QStringList result;
    if (choosing == defaultID) {
        for (const QString& id : recent)
            if (id != choosing) result << id;
        return result;
    }
    result << choosing;
    for (const QString& id : recent)
        if (id != choosing && id != defaultID) result << id;
    return result.mid(0, std::max(0, limit));
}

}  // namespace orv
