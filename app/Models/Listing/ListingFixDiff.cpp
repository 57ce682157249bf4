/*
 * Compares two texts and marks what was removed from one and inserted in the other, for display
 * side by side. Each text is cut into alternating runs of word and other characters;
 * markDifference trims what is plainly equal or plainly different, and myers settles the rest. The
 * flags are then merged into segments that together give back the full text of their side. Tokens
 * are views into the caller's strings until the segments copy them out, so those strings must live
 * through the whole call. A separate method pairs changed lines when both texts have the same
 * number of them.
 */
#include "app/Models/Listing/ListingFixDiff.h"

#include <QHash>
#include <vector>

namespace orv {

namespace {

bool isWordCharacter(char32_t c) {
    // Both the straight and the curly apostrophe count as part of a word, so "don't" stays one
    // token and is marked as a whole.
    return QChar::isLetter(c) || QChar::isDigit(c) || c == U'\'' || c == U'\u2019';
}

// The code point at `at`, and where the next one starts.
char32_t codePointAt(QStringView text, qsizetype& at) {
    // Moves `at` by one unit, or by two for a surrogate pair, and needs `at` to be inside the
    // text. An unpaired surrogate is returned as it is, so the loops always advance.
    const QChar first = text[at++];
    if (first.isHighSurrogate() && at < text.size() && text[at].isLowSurrogate())
        return QChar::surrogateToUcs4(first, text[at++]);
    return first.unicode();
}

bool holdsLetterOrDigit(QStringView token) {
    for (qsizetype at = 0; at < token.size();)
        if (QChar::isLetterOrNumber(codePointAt(token, at))) return true;
    return false;
}

// Myers' shortest edit script over token numbers: marks the removed entries of `a` and the inserted
// entries of `b`. The trace keeps each round's diagonals only, 2d + 1 of them.
void myers(const std::vector<int>& a, const std::vector<int>& b, std::vector<bool>& removed,
           std::vector<bool>& inserted) {
    const int n = int(a.size()), m = int(b.size());
    removed.assign(n, false);
    inserted.assign(m, false);
    const int max = n + m;
    if (max == 0) return;
    // v[offset + k] is the furthest x reached on diagonal k, where k = x - y. Diagonals from -max
    // - 1 to max + 1 are touched, which makes 2 * max + 3 entries and puts diagonal 0 at max + 1.
    std::vector<int> v(2 * max + 3, 0);
    const int offset = max + 1;
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= max && found < 0; ++d) {
        // Saved before the round changes v, because the walk back needs the state each round
        // started from.
        trace.emplace_back(v.begin() + offset - d - 1, v.begin() + offset + d + 2);
        // One edit moves to a neighbouring diagonal, so after d edits only every second diagonal
        // can be reached.
        for (int k = -d; k <= d; k += 2) {
            int x;
            // Coming from k + 1 keeps x and inserts an entry of b; coming from k - 1 advances x
            // and removes an entry of a. On a tie the removal is taken.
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
    // Walks back from the end, one edit per round. For a = 0 1 2 and b = 0 2, one edit is found;
    // from (3, 2) the walk slides to (2, 1), the step before it started at (1, 1), and removed[1]
    // is set.
    int x = n, y = m;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& prev = trace[d];  // round d's diagonals -d-1 .. d+1 as it began
        const auto at = [&](int k) { return prev[k + d + 1]; };
        const int k = x - y;
        // Must make the same choice as the forward pass, ties included, or the walk would leave
        // the path that was found.
        const int prevK = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int prevX = at(prevK);
        const int prevY = prevX - prevK;
        while (x > prevX && y > prevY) --x, --y;
        // After sliding back over the equal entries, an unchanged x means that the step moved only
        // in b, which is an insertion.
        if (x == prevX)
            inserted[prevY] = true;
        else
            removed[prevX] = true;
        x = prevX;
        y = prevY;
    }
}

// Tokens as numbers; a token the other text lacks is changed outright and left out of the script
// (it can be in no common subsequence), as are the common ends.
void markDifference(const QList<QStringView>& a, const QList<QStringView>& b, std::vector<bool>& removed,
                    std::vector<bool>& inserted) {
    removed.assign(a.size(), false);
    inserted.assign(b.size(), false);
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    // The tail stops at the head, so a repeated token is never counted in both: for "a" against
    // "aa" the comparison stays within bounds.
    qsizetype tailA = a.size(), tailB = b.size();
    while (tailA > head && tailB > head && a[tailA - 1] == b[tailB - 1]) --tailA, --tailB;
    // Views are hashed and compared by their characters, so equal words get the same number
    // wherever they stand, and myers compares only integers.
    QHash<QStringView, int> numbers;
    numbers.reserve((tailA - head) + (tailB - head));
    const auto number = [&](QStringView token) {
        const auto found = numbers.constFind(token);
        if (found != numbers.cend()) return *found;
        const int next = int(numbers.size());
        numbers.insert(token, next);
        return next;
    };
    std::vector<int> na, nb;
    for (qsizetype i = head; i < tailA; ++i) na.push_back(number(a[i]));
    for (qsizetype i = head; i < tailB; ++i) nb.push_back(number(b[i]));
    std::vector<bool> inA(numbers.size(), false), inB(numbers.size(), false);
    for (int t : na) inA[t] = true;
    for (int t : nb) inB[t] = true;
    std::vector<int> ka, kb;
    // Position of each kept token in the full list, needed because myers answers in indexes of the
    // shortened lists.
    std::vector<qsizetype> wa, wb;
    for (size_t i = 0; i < na.size(); ++i) {
        if (inB[na[i]]) {
            ka.push_back(na[i]);
            wa.push_back(head + qsizetype(i));
        } else {
            removed[head + i] = true;
        }
    }
    for (size_t i = 0; i < nb.size(); ++i) {
        if (inA[nb[i]]) {
            kb.push_back(nb[i]);
            wb.push_back(head + qsizetype(i));
        } else {
            inserted[head + i] = true;
        }
    }
    std::vector<bool> r, s;
    // When nothing is shared, as with "fast app" and "quick app" after the common end is trimmed,
    // both lists are empty and myers returns at once.
    myers(ka, kb, r, s);
    for (size_t i = 0; i < r.size(); ++i)
        if (r[i]) removed[wa[i]] = true;
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i]) inserted[wb[i]] = true;
}

// Tokens are views into one text, one after another, so a run of them is one slice of it.
QList<ListingFixDiff::Segment> segmentsOf(const QList<QStringView>& tokens, std::vector<bool> changed) {
    // Joins changes across an unchanged gap of spaces or punctuation. From "fast new" to "quick
    // old" only the space is equal; marking it too gives one changed segment instead of three
    // pieces. A gap with a line break stays unchanged, so changes do not merge across lines.
    for (qsizetype i = 1; i + 1 < tokens.size(); ++i)
        if (!changed[i] && changed[i - 1] && changed[i + 1] && !holdsLetterOrDigit(tokens[i]) &&
            !tokens[i].contains(u'\n'))
            changed[i] = true;
    QList<ListingFixDiff::Segment> segments;
    for (qsizetype i = 0; i < tokens.size();) {
        qsizetype end = i + 1;
        while (end < tokens.size() && changed[end] == changed[i]) ++end;
        // Spans from the start of the first token to the end of the last. This holds only while
        // the tokens lie next to each other in one text.
        const QStringView run(tokens[i].data(), tokens[end - 1].data() + tokens[end - 1].size());
        segments.append({run.toString(), bool(changed[i])});
        i = end;
    }
    return segments;
}

// The tokens as views into `text`, which must outlive them.
QList<QStringView> tokensOf(QStringView text) {
    QList<QStringView> tokens;
    qsizetype start = 0;
    bool startIsWord = false;
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype here = at;
        const bool word = isWordCharacter(codePointAt(text, at));
        // The first character only sets the kind of the first token; from then on a token ends
        // where the kind changes. "don't stop!" gives "don't", " ", "stop" and "!".
        if (here == 0) {
            startIsWord = word;
        } else if (word != startIsWord) {
            tokens.append(text.sliced(start, here - start));
            start = here;
            startIsWord = word;
        }
    }
    // The last token has no change of kind after it, so it is added here. An empty text gives no
    // tokens.
    if (start < text.size()) tokens.append(text.sliced(start));
    return tokens;
}

}  // namespace

QStringList ListingFixDiff::words(const QString& text) {
    QStringList words;
    for (const QStringView token : tokensOf(text)) words.append(token.toString());
    return words;
}

std::pair<QList<ListingFixDiff::Segment>, QList<ListingFixDiff::Segment>> ListingFixDiff::segments(
    const QString& before, const QString& after) {
    // The views point into `before` and `after`, which the caller keeps alive; the returned
    // segments hold their own copies.
    const QList<QStringView> a = tokensOf(before), b = tokensOf(after);
    std::vector<bool> removed, inserted;
    markDifference(a, b, removed, inserted);
    return {segmentsOf(a, removed), segmentsOf(b, inserted)};
}

std::optional<QList<std::pair<QString, QString>>> ListingFixDiff::changedLines(const QString& before,
                                                                               const QString& after) {
    const QStringList a = before.split(u'\n'), b = after.split(u'\n');
    // Lines are paired by position, which makes sense only when both texts have equally many. A
    // single line gives no result either, as the pair would just be the whole text.
    if (a.size() != b.size() || a.size() < 2) return std::nullopt;
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) pairs.append({a[i], b[i]});
    // Equal texts give no value instead of an empty list, so a returned list has at least one
    // pair. "a", "b", "c" on three lines against "a", "x", "c" gives the one pair "b" and "x".
    if (pairs.isEmpty()) return std::nullopt;
    return pairs;
}

}  // namespace orv
