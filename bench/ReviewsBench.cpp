// The Reviews tab's costs on a 5,000-review snapshot in six languages (generated, written as the
// agent writes it): the stored file read into the model with every filter set and the list sorted,
// against the snapshot's decode plus one stable sort by date; every review text's language through
// the tab's translation state, against CLD2 called directly on the same texts; and the list opened
// and scrolled 20 pages, each page's viewport painted at 1x and 2x. Times are the process's CPU time,
// medians of five runs or five paints of each page, so that other processes' load on a shared
// machine is not taken for the cost.
// Prints one line per measure, then the summary line.
// (The library's header uses FILE without including its header.)
#include <cstdio>
// clang-format off
#include <cld2/public/compact_lang_det.h>
// clang-format on

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <clocale>
#include <ctime>
#include <functional>
#include <vector>

#include "Services/Storage/ReviewsStore.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "app/Views/Reviews/ReviewsView.h"

namespace {

// The CPU time of this process (all its threads), so that another process's load on a shared
// machine is not taken for the cost.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        work();
        times.push_back(cpuMs() - start);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double paintMs(QWidget* widget, qreal ratio) {
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    const double start = cpuMs();
    widget->render(&image);
    return cpuMs() - start;
}

// Sentences per language; a review takes three of its language's in turn, so every text differs.
const QList<QStringList> kSentences{
    {"I use this app every morning to plan my baking.",
     "The timer is clear and the recipes are easy to follow.", "Since the last update the list loads slowly.",
     "Please add a dark mode for the kitchen at night.", "Support answered my question within a day.",
     "It crashed twice while I was weighing flour."},
    {"Ich benutze die App jeden Morgen zum Backen.",
     "Der Timer ist übersichtlich und die Rezepte sind einfach.",
     "Seit dem letzten Update lädt die Liste sehr langsam.",
     "Bitte fügt einen dunklen Modus für die Küche hinzu.",
     "Der Support hat meine Frage innerhalb eines Tages beantwortet.",
     "Die App ist zweimal abgestürzt, während ich Mehl gewogen habe."},
    {"J'utilise cette application chaque matin pour préparer mes gâteaux.",
     "Le minuteur est clair et les recettes sont faciles à suivre.",
     "Depuis la dernière mise à jour, la liste se charge lentement.",
     "Ajoutez un mode sombre pour la cuisine le soir, s'il vous plaît.",
     "Le service client a répondu à ma question en un jour.",
     "Elle a planté deux fois pendant que je pesais la farine."},
    {"Uso esta aplicación todas las mañanas para organizar mis recetas.",
     "El temporizador es claro y las recetas son fáciles de seguir.",
     "Desde la última actualización la lista carga muy despacio.",
     "Por favor, añadan un modo oscuro para la cocina por la noche.",
     "El soporte respondió a mi pregunta en menos de un día.",
     "Se cerró dos veces mientras pesaba la harina."},
    {"毎朝このアプリでパン作りの計画を立てています。", "タイマーが見やすく、レシピもとても分かりやすいです。",
     "前回のアップデート以降、リストの読み込みが遅くなりました。",
     "夜のキッチン用にダークモードを追加してください。", "サポートは一日以内に質問に答えてくれました。",
     "小麦粉を量っている間に二回もアプリが落ちました。"},
    {"我每天早上都用這個應用程式來安排烘焙。", "計時器很清楚，食譜也很容易跟著做。",
     "自從上次更新以後，清單載入得非常慢。", "請為晚上的廚房加入深色模式。",
     "客服在一天之內就回覆了我的問題。", "我在秤麵粉的時候，程式當掉了兩次。"},
};
const QStringList kTerritories{"USA", "DEU", "FRA", "ESP", "JPN", "TWN"};

orv::ReviewsSnapshot fiveThousandReviews(const QString& appID, const QDateTime& now) {
    orv::ReviewsSnapshot snapshot;
    snapshot.appID = appID;
    snapshot.fetchedAt = now;
    for (int r = 0; r < 5000; ++r) {
        const int language = r % int(kSentences.size());
        const QStringList& sentences = kSentences[language];
        orv::CustomerReview review;
        review.id = QStringLiteral("rev-%1").arg(r);
        review.rating = 1 + (r * 7 + 3) % 5;
        review.title = sentences[(r / 6) % sentences.size()];
        review.body = sentences[(r / 6 + 1) % sentences.size()] + u' ' +
                      sentences[(r / 36 + 2) % sentences.size()] + u' ' +
                      sentences[(r / 216 + 3) % sentences.size()] + QStringLiteral(" (%1)").arg(r);
        review.reviewerNickname = QStringLiteral("reviewer%1").arg(r % 211);
        review.territory = kTerritories[language];
        // A few reviews an hour, some at the same moment (the sorts must keep their order).
        review.createdDate = now.addSecs(-1200LL * (r - r % 3));
        const int version = r / 500;
        review.versionID = QStringLiteral("v%1").arg(version);
        review.versionString = QStringLiteral("3.%1").arg(9 - version);
        review.platform = r % 4 == 0 ? QStringLiteral("MAC_OS") : QStringLiteral("IOS");
        if (r % 5 == 0)
            review.response = orv::CustomerReview::Response{
                QStringLiteral("resp-%1").arg(r), QStringLiteral("Thank you for writing."),
                review.createdDate.addSecs(3600), QStringLiteral("PUBLISHED")};
        snapshot.reviews.append(review);
    }
    return snapshot;
}

std::optional<QString> cld2Language(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    CLD2::Language languages[3];
    int percents[3] = {};
    int bytes = 0;
    bool reliable = false;
    const CLD2::Language top = CLD2::DetectLanguageSummary(utf8.constData(), int(utf8.size()), true,
                                                           languages, percents, &bytes, &reliable);
    if (!reliable || top == CLD2::UNKNOWN_LANGUAGE) return std::nullopt;
    return QString::fromLatin1(CLD2::LanguageCode(top));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    orv::TrackedApp app;
    app.id = QStringLiteral("1000000001");
    app.name = QStringLiteral("Bench Bakery");
    const orv::ReviewsStore store{orv::DataPaths(dir.path())};
    const orv::ReviewsSnapshot written = fiveThousandReviews(app.id, now);
    store.save(written, app.id);

    // The stored file into the model, every filter set, sorted most critical first.
    orv::ReviewsModel::Environment environment;
    environment.cachedSnapshot = [store](const QString& appID) { return store.snapshot(appID); };
    orv::ReviewTranslations translations({QStringLiteral("en")});
    qsizetype shown = 0;
    const auto loadAndFilter = [&](orv::ReviewsModel& model) {
        model.load(app);
        while (!model.snapshot()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        model.setPlatformFilter(QStringLiteral("IOS"));
        model.setVersionFilter(QStringLiteral("v3"));
        model.setRatingFilter({1, 2, 4});
        model.setResponseFilter(orv::ReviewResponseFilter::notResponded);
        model.setDateFilter(orv::ReviewDateFilter::all);
        model.setSort(orv::ReviewSort::mostCritical);
        shown = model.filteredReviews().size();
    };
    const double loadMs = medianMs(5, [&] {
        orv::ReviewsModel model(environment, &translations);
        loadAndFilter(model);
    });
    std::printf("load: %lld reviews read, filtered to %lld and sorted: %.1f ms\n",
                static_cast<long long>(written.reviews.size()), static_cast<long long>(shown), loadMs);
    const double referenceMs = medianMs(5, [&] {
        std::optional<orv::ReviewsSnapshot> read = store.snapshot(app.id);
        if (!read) std::abort();
        std::stable_sort(read->reviews.begin(), read->reviews.end(),
                         [](const orv::CustomerReview& a, const orv::CustomerReview& b) {
                             return a.createdDate > b.createdDate;
                         });
    });
    std::printf("reference: decode and one stable sort by date: %.1f ms\n", referenceMs);

    // Every review text's language: the tab's cached detection (fresh each run), against CLD2 itself.
    QStringList texts;
    for (const orv::CustomerReview& review : written.reviews)
        texts << orv::ReviewTranslations::reviewText(review);
    int detected = 0;
    const double detectMs = medianMs(5, [&] {
        orv::ReviewTranslations fresh({QStringLiteral("en")});
        detected = 0;
        for (const QString& text : texts)
            if (fresh.detectedLanguage(text)) ++detected;
    });
    int referenceDetected = 0;
    const double detectReferenceMs = medianMs(5, [&] {
        referenceDetected = 0;
        for (const QString& text : texts)
            if (cld2Language(text)) ++referenceDetected;
    });
    std::printf("languages: %d of %lld texts in %.1f ms; CLD2 directly: %d in %.1f ms\n", detected,
                static_cast<long long>(texts.size()), detectMs, referenceDetected, detectReferenceMs);

    // The list opened on all reviews and scrolled 20 pages; each page painted at 1x and 2x.
    orv::ReviewsModel model(environment, &translations);
    orv::ReviewsView view(&model, [](const QString&) { return QImage(); });
    view.resize(1100, 900);
    view.show();
    QCoreApplication::processEvents();
    model.load(app);
    while (!model.snapshot()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    double slowest = 0;
    QScrollBar* bar = view.scrollArea()->verticalScrollBar();
    for (int page = 0; page <= 20; ++page) {
        bar->setValue(page * view.scrollArea()->viewport()->height());
        for (int turn = 0; turn < 20; ++turn) QCoreApplication::processEvents();
        for (qreal ratio : {1.0, 2.0}) {
            std::vector<double> paints;
            for (int i = 0; i < 5; ++i) paints.push_back(paintMs(view.scrollArea()->viewport(), ratio));
            std::sort(paints.begin(), paints.end());
            slowest = std::max(slowest, paints[2]);
            if (QCoreApplication::arguments().contains(QStringLiteral("--pages")))
                std::printf("  page %d at %.0fx: %.2f ms (%lld cards made, at %d of %d)\n", page, ratio,
                            paints[2], static_cast<long long>(view.cards().size()), bar->value(),
                            bar->maximum());
        }
    }
    std::printf("list: 20 pages scrolled, %lld cards made, slowest paint %.2f ms\n",
                static_cast<long long>(view.cards().size()), slowest);

    std::printf(
        "reviews reviews=%lld load_ms=%.1f reference_ms=%.1f detect_ms=%.1f detect_reference_ms=%.1f "
        "slowest_paint_ms=%.2f\n",
        static_cast<long long>(written.reviews.size()), loadMs, referenceMs, detectMs, detectReferenceMs,
        slowest);
    return 0;
}
