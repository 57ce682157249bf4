#include "app/Models/Listing/ListingFixDiff.h"

#include <vector>

namespace orv {

namespace {

bool isWordCharacter(char32_t c) {
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'\'' || c == U'\u2019';
}

// The code point at `at`, and where the next one starts.
char32_t codePointAt(const QString& text, qsizetype& at) {
    const QChar first = text[at++];
    if (first.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[at++]);
    return first.unicode();
}

bool holdsLetterOrDigit(const QString& token) {
    for (qsizetype at = 0; at < token.size();)
        if (QChar::isLetterOrNumber(codePointAt(token, at))) return true;
    return false;
}

// Myers' shortest edit script: marks the removed tokens of `a` and the inserted tokens of `b`.
void markDifference(const QStringList& a, const QStringList& b, std::vector<bool>& removed,
                    std::vector<bool>& inserted) {
    const int n = int(a.size()), m = int(b.size());
    const int max = n + m;
    removed.assign(n, false);
    inserted.assign(m, false);
    if (max == 0) return;
    const int offset = max;
    std::vector<int> v(2 * max + 2, 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= max && found < 0; ++d) {
        trace.push_back(v);
        for (int k = -d; k <= d; k += 2) {
            int x;
            if (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                x = v[offset + k + 1];
            else
                x = v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[x] == b[y]) ++x, ++y;
            v[offset + k] = x;
            if (x >= n && y >= m) {
                found = d;
                break;
            }
        }
    }
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& prev = trace[d];
        const int k = x - y;
        int prevK;
        if (k == -d || (k != d && prev[offset + k - 1] < prev[offset + k + 1]))
            prevK = k + 1;
        else
            prevK = k - 1;
        const int prevX = prev[offset + prevK];
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) --x, --y;
        if (x == prevX)
            inserted[prevY] = true;
        else
            removed[prevX] = true;
        x = prevX;
        y = prevY;
    }
}

QList<ListingFixDiff::Segment> segmentsOf(const QStringList& tokens, std::vector<bool> changed) {
    for (qsizetype i = 1; i + 1 < tokens.size(); ++i)
        if (!changed[i] && changed[i - 1] && changed[i + 1] && !holdsLetterOrDigit(tokens[i]) &&
            !tokens[i].contains(u'\n'))
            changed[i] = true;
    QList<ListingFixDiff::Segment> segments;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        if (!segments.isEmpty() && segments.last().changed == changed[i])
            segments.last().text += tokens[i];
        else
            segments.append({tokens[i], bool(changed[i])});
    }
    return segments;
}

}  // namespace

QStringList ListingFixDiff::words(const QString& text) {
    QStringList tokens;
    QString current;
    bool currentIsWord = false;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype start = at;
        const bool word = isWordCharacter(codePointAt(text, at));
        if (!current.isEmpty() && word != currentIsWord) {
            tokens.append(current);
            current.clear();
        }
        currentIsWord = word;
        current += text.mid(start, at - start);
    }
    if (!current.isEmpty()) tokens.append(current);
    return tokens;
}

std::pair<QList<ListingFixDiff::Segment>, QList<ListingFixDiff::Segment>> ListingFixDiff::segments(
    const QString& before, const QString& after) {
    const QStringList a = words(before), b = words(after);
    std::vector<bool> removed, inserted;
    markDifference(a, b, removed, inserted);
    return {segmentsOf(a, removed), segmentsOf(b, inserted)};
}

std::optional<QList<std::pair<QString, QString>>> ListingFixDiff::changedLines(const QString& before,
                                                                               const QString& after) {
    const QStringList a = before.split(u'\n'), b = after.split(u'\n');
    if (a.size() != b.size() || a.size() < 2) return std::nullopt;
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) pairs.append({a[i], b[i]});
    if (pairs.isEmpty()) return std::nullopt;
    return pairs;
}

}  // namespace orv
