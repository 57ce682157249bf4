// The chat's two heavy paths: the data export's daily.csv text for 3 apps of 1,096 days each, against
// the same rows written with std::to_chars into one buffer; and a 40 KB Markdown answer streamed into
// the transcript in 2,000 pieces (rendered every 40 pieces, as the panel's 50 ms coalescing does at
// the tools' pace), against rendering the final text once. The slowest single streaming render is the
// frame time. Last line:
//   ai-chat export_ms=<a> reference_ms=<b> stream_ms=<c> render_ms=<d> slowest_frame_ms=<e>
// Goals: a <= 3 x b, c <= 6 x d, e <= 16.
#include <QApplication>
#include <QElapsedTimer>
#include <charconv>
#include <cstdio>
#include <string>

#include "app/Models/AI/AIDataExportFormat.h"
#include "app/Models/AI/ChatSystemPrompt.h"
#include "app/Views/AI/ChatTranscriptViews.h"
#include "platform/DayMath.h"

namespace {

// Deterministic sample data, so runs are comparable. The seed shifts only the required values; the
// days and optional values are the same for every seed.
orv::DailyMetricsByDay makeDays(int seed) {
    orv::DailyMetricsByDay daily;
    const QStringList& keys = orv::DailyMetrics::requiredKeys();
    const QStringList optional = orv::DailyMetrics::optionalKeys();
    for (int d = 0; d < 1096; ++d) {
        orv::DailyMetrics day;
        // Every third required key gets a quarter added, so both branches of number() are used: d
        // = 1, k = 0, seed = 1 gives 32.25, while k = 1 gives 39.
        for (int k = 0; k < keys.size(); ++k)
            day.setValue(double((d * 31 + k * 7 + seed) % 5000) + (k % 3 == 0 ? 0.25 : 0), keys[k]);
        // The step of two leaves every other optional key unset, which gives the rows empty fields
        // to write.
        for (int k = 0; k < optional.size(); k += 2) day.setValue(double((d + k) % 900), optional[k]);
        daily[orv::DayMath::dayString(19000 + d)] = day;
    }
    return daily;
}

// Appends a whole value without decimals and any other with two: 39 becomes "39", 32.25 becomes
// "32.25". The cast to qint64 needs a value within that type's range; makeDays() stays below 5001,
// which also fits the buffer easily.
void number(std::string& out, double value) {
    char buffer[64];
    if (value == double(qint64(value))) {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, qint64(value)).ptr;
        out.append(buffer, end);
    } else {
        auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
        out.append(buffer, end);
    }
}

// The bare cost of the rows: one growing string and no QString joins per field. Its text is not
// compared with the export's; main() only uses its size.
std::string reference(const orv::DailyMetricsByDay& daily) {
    const QStringList& keys = orv::DailyMetrics::requiredKeys();
    const QStringList optional = orv::DailyMetrics::optionalKeys();
    std::string out = orv::ChatSystemPrompt::dailyColumns().join(',').toStdString() + "\n";
    for (const auto& [day, metrics] : daily) {
        out += day.toStdString();
        for (const QString& key : keys) {
            out += ',';
            number(out, metrics.value(key));
        }
        for (const QString& key : optional) {
            out += ',';
            // An unset optional value still gets its comma, so later fields keep their column.
            if (auto v = metrics.optionalValue(key)) number(out, *v);
        }
        out += '\n';
    }
    return out;
}

QString answerText() {
    QString text;
    int i = 0;
    while (text.size() < 40 * 1024) {
        // The first arg fills both %1 places and the second fills %2: i = 18 gives "Week 18",
        // "rose 1%" and "2.18". The size is checked before a section is added, so the text ends a
        // little over the limit.
        text += QStringLiteral(
                    "## Week %1\n\nDownloads **rose %2%** from App Store Search, mostly in Germany and "
                    "France, after version 2.%1 shipped.\n\n")
                    .arg(i)
                    .arg(i % 17);
        if (i % 4 == 0)
            text +=
                QStringLiteral(
                    "| Country | Downloads | Change |\n|---|---|---|\n| DE | 1,2%1 | +4%% |\n| FR | 9%1 | "
                    "+2%% |\n\n")
                    .arg(i % 10);
        ++i;
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QList<orv::DailyMetricsByDay> apps{makeDays(1), makeDays(2), makeDays(3)};

    // Starts above any real time, so the first round replaces it. The fastest round counts, which
    // keeps passing load on the computer out of the figures.
    double exportMs = 1e9, referenceMs = 1e9;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        qsizetype size = 0;
        // The conversion to UTF-8 is timed too, since the reference builds its bytes directly.
        for (const auto& daily : apps) size += orv::AIDataExportFormat::dailyCSV(daily).toUtf8().size();
        exportMs = std::min(exportMs, timer.nsecsElapsed() / 1e6);
        timer.restart();
        size_t referenceSize = 0;
        for (const auto& daily : apps) referenceSize += reference(daily).size();
        referenceMs = std::min(referenceMs, timer.nsecsElapsed() / 1e6);
        if (size == 0 || referenceSize == 0) return 1;
    }

    const QString text = answerText();
    double renderMs = 1e9, streamMs = 1e9, slowest = 0;
    for (int round = 0; round < 3; ++round) {
        {
            orv::ChatAnswerView view;
            view.resize(340, 800);
            QElapsedTimer timer;
            timer.start();
            view.setMarkdown(text);
            QCoreApplication::processEvents();
            renderMs = std::min(renderMs, timer.nsecsElapsed() / 1e6);
        }
        {
            orv::ChatAnswerView view;
            view.resize(340, 800);
            // Rounded up so that 2,000 pieces always cover the text: 41,000 characters give pieces
            // of 21, or 42,000 in all, and the min() below cuts off the excess.
            const qsizetype piece = text.size() / 2000 + 1;
            QElapsedTimer total;
            total.start();
            double roundSlowest = 0;
            for (int delta = 1; delta <= 2000; ++delta) {
                // Leaves 50 renders, each of the whole text so far and not just the new part. A
                // cut can fall in the middle of a table or bold text.
                if (delta % 40 != 0 && delta != 2000) continue;
                QElapsedTimer frame;
                frame.start();
                view.setMarkdown(text.left(std::min(text.size(), piece * delta)));
                QCoreApplication::processEvents();
                roundSlowest = std::max(roundSlowest, frame.nsecsElapsed() / 1e6);
            }
            const double ms = total.nsecsElapsed() / 1e6;
            // The slowest frame is taken from the round with the best total, so both printed
            // figures describe the same run.
            if (ms < streamMs) {
                streamMs = ms;
                slowest = roundSlowest;
            }
        }
    }
    std::printf(
        "ai-chat export_ms=%.1f reference_ms=%.1f stream_ms=%.1f render_ms=%.1f slowest_frame_ms=%.1f\n",
        exportMs, referenceMs, streamMs, renderMs, slowest);
    // The goals are not checked here: a slow run also exits with 0, and only empty export or
    // reference output gives 1.
    return 0;
}
