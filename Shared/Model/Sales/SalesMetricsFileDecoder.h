#pragma once
// A fast reader of "sales-metrics/<appID>.json": the file of an app with years of sales days runs to
// tens of megabytes (every day's territory and device splits), which the JSON codec's document tree
// takes seconds to read and a streaming parser (simdjson) a tenth of a second.
//
// It reads the file by the codec's rules for SalesMetricsFile and gives the same record; anything it
// is not sure of (a duplicate key, a number or text the parser refuses, any broken rule) makes it
// hand the bytes to the codec (json::decodeDocument), whose verdict and error are then the answer.
// So it never accepts what the codec refuses, nor reads a file differently.
//
// The parser reads up to 64 bytes past the end of the text: when the QByteArray's buffer has that
// much free room after the bytes (DecodedFileCache reads files so), they are read in place; otherwise
// they are copied once into a padded buffer. Parts of the file that are not kept (splits, events)
// are read and checked all the same but build nothing.
//
// Stateless; any thread.
#include <QByteArray>
#include <functional>

#include "Model/Sales/SalesMetricsFile.h"
#include "Model/Sales/SubscriptionEventDays.h"

namespace orv {

class SalesMetricsFileDecoder {
public:
    SalesMetricsFileDecoder() = delete;

    // Which days keep their territory and device splits; empty: every day. A day left out is read and
    // checked whole but keeps only its figures and subscription events (splits are most of a file).
    using KeepSplits = std::function<bool(const QString& day)>;
    // Whether the days keep their subscription event counts (a hundred thousand and more over years
    // of an app's days). Dropped, they are still read and checked, and every day answers none.
    enum class Events { keep, drop };

    // Throws json::DecodingError (the codec's) for a file that is not a SalesMetricsFile.
    static SalesMetricsFile decode(const QByteArray& bytes, const KeepSplits& keepSplits = {},
                                   Events events = Events::keep);
    // The days' figures alone: no day keeps its splits or subscription events. Throws as decode does.
    static SalesMetricsFile decodeFigures(const QByteArray& bytes);
    // The file's subscription events as SubscriptionEventDays::of gives them, built as the file is
    // read (its splits and event lists are never built). Throws as decode does.
    static SubscriptionEventDays decodeEvents(const QByteArray& bytes);
    // The fast path of decodeEvents alone: nothing where it would hand over to the codec.
    static std::optional<SubscriptionEventDays> decodeEventsFast(const QByteArray& bytes);
    // Whether the bytes decode (as decode reads them) to a file whose days equal `days`: false for bytes
    // that do not decode. The days are read and compared one at a time, up to the first that differs,
    // so a writer learns whether its days are new without holding the stored file's days too; only a
    // file the fast path would hand over is decoded whole, by the codec.
    static bool sameDays(const QByteArray& bytes, const SalesMetricsFile::Days& days);
    // The fast path of sameDays alone: nothing where it would hand over to the codec.
    static std::optional<bool> sameDaysFast(const QByteArray& bytes, const SalesMetricsFile::Days& days);
    // The fast path alone: nothing where it would hand over to the codec. For tests and fuzzing.
    static std::optional<SalesMetricsFile> decodeFast(const QByteArray& bytes,
                                                      const KeepSplits& keepSplits = {},
                                                      Events events = Events::keep);
};

}  // namespace orv
