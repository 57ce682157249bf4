// Listing-like filler text for the benches: words of a small vocabulary, a sentence break every
// eleventh word, cut to an exact length. The same seed gives the same text.
#pragma once

#include <QString>
#include <QStringList>

inline QString words(int seed, int characters) {
    static const QStringList vocabulary{"photo", "edit",  "filter", "light",    "frame", "colour",
                                        "share", "album", "camera", "portrait", "crop",  "layer",
                                        "brush", "tone",  "quick",  "clean"};
    QString text;
    int i = seed;
    while (text.size() < characters) {
        text += vocabulary[(i * 7 + 3) % vocabulary.size()];
        text += (i % 11 == 0) ? QStringLiteral(".\n") : QStringLiteral(" ");
        ++i;
    }
    return text.left(characters);
}
