/*
 * Finds the version in a release notes page and decides whether that page is due to be shown.
 * read() relies on versionInHTML(), and current() keeps its result, even an empty one, for the
 * whole process.
 */
#include "app/Services/Shell/ReleaseNotes.h"

#include <QFile>
#include <QRegularExpression>

#include "utils/StringExtras.h"

namespace orv {

std::optional<QString> ReleaseNotes::versionInHTML(const QString& html) {
    static const QRegularExpression meta(
        QStringLiteral(R"re(<meta\s+name="release-notes-version"\s+content="([^"]*)")re"));
    const QRegularExpressionMatch match = meta.match(html);
    if (!match.hasMatch()) return std::nullopt;
    const QString value = qsw::trimmed(match.captured(1), qsw::whitespaceCharacters());
    if (value.isEmpty()) return std::nullopt;
    return value;
}

std::optional<ReleaseNotes> ReleaseNotes::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const std::optional<QString> found = versionInHTML(QString::fromUtf8(file.readAll()));
    if (!found) return std::nullopt;
    // A path that starts with a colon is a resource: ":/a.html" becomes "qrc:/a.html". Other paths
    // become file URLs.
    const QUrl url = path.startsWith(u':') ? QUrl(QStringLiteral("qrc") + path) : QUrl::fromLocalFile(path);
    return ReleaseNotes{url, *found};
}

const std::optional<ReleaseNotes>& ReleaseNotes::current() {
    static const std::optional<ReleaseNotes> notes = read(QString::fromLatin1(resourcePath));
    return notes;
}

bool ReleaseNotes::shouldShowWhatsNew(const std::optional<ReleaseNotes>& notes, const Situation& situation) {
    // An unset seenVersion equals no version, so it passes this test and the conditions below
    // decide.
    if (!notes || situation.seenVersion == notes->version) return false;
    if (situation.onboardingActive) return false;
    if (!situation.applicationActive || situation.feedbackWindowOpen) return false;
    return situation.mainWindowReady;
}

}  // namespace orv
