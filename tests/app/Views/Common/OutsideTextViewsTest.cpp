// Text from outside (AI answers, reviews, App Store names, account names, agent replies, tool and
// sign-in errors) reaches each view that shows it as an image on a FIFO and a link: every view shows
// those characters as they are, never as markup, so nothing ever reads the FIFO.
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "app/Models/AI/AIChat.h"
#include "app/Models/Common/Toast.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Models/Reviews/ReviewReplyModel.h"
#include "app/Models/Reviews/ReviewsModel.h"
#include "app/ViewControllers/AI/OpenRouterModelChooserViewController.h"
#include "app/ViewControllers/Dashboard/EventsEditorViewController.h"
#include "app/Views/AI/AISignInPromptView.h"
#include "app/Views/AI/ChatSuggestionBubble.h"
#include "app/Views/AI/ChatTranscriptViews.h"
#include "app/Views/Common/InfoPopoverWindow.h"
#include "app/Views/Common/MarkdownPageView.h"
#include "app/Views/Common/MarkdownTextView.h"
#include "app/Views/Common/OutsideTextProbe.h"
#include "app/Views/Common/SetupNote.h"
#include "app/Views/Common/ToastView.h"
#include "app/Views/Insights/CircleSymbolButton.h"
#include "app/Views/Insights/InsightCardView.h"
#include "app/Views/Listing/ListingSheetBars.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "app/Views/Reviews/ReviewsView.h"
#include "app/Views/Screenshots/ScreenshotThumbnailCell.h"
#include "app/Views/Shell/TitledEmptyView.h"
#include "app/Views/Sidebar/SidebarAppRail.h"
#include "support/DataStoreTestSupport.h"
#include "support/ListingBuilders.h"
#include "utils/ui/Alert.h"

using namespace orv;

namespace {

// A view as a test holds it: the widget to look at and whatever must outlive it.
struct Shown {
    // Not owned through this pointer. Null means the view never came up, which ends the test.
    QWidget* root = nullptr;
    // Type-erased: the shared pointer remembers how to delete what it was made from, so one field
    // can hold any widget together with its models.
    std::shared_ptr<void> keep;
};

template <typename T>
Shown owned(std::unique_ptr<T> widget, std::shared_ptr<void> more = {}) {
    // Taken before the move below, which leaves `widget` empty.
    QWidget* root = widget.get();
    std::shared_ptr<T> held(std::move(widget));
    return {root, std::make_shared<std::pair<std::shared_ptr<T>, std::shared_ptr<void>>>(held, more)};
}

TrackedApp appNamed(const QString& name) {
    TrackedApp app;
    app.id = "123";
    app.name = name;
    app.currency = "USD";
    return app;
}

// Each free-text field gets the same text, the response's body included. One place showing it
// literally satisfies placesShowing(), while the FIFO's read count also catches any other field
// that is laid out as markup.
CustomerReview reviewSaying(const QString& text) {
    CustomerReview review;
    review.id = "r1";
    review.rating = 1;
    review.title = text;
    review.body = text;
    review.reviewerNickname = text;
    review.versionString = text;
    review.createdDate = QDateTime::currentDateTimeUtc().addDays(-1);
    review.response = CustomerReview::Response{"p1", text, review.createdDate, QString("PENDING_PUBLISH")};
    return review;
}

// The same localization serves as app info and as version text, so the fields of both parts carry
// the text.
ListingSnapshot listingSaying(const QString& text) {
    ListingLocalization en;
    en.locale = "en-US";
    en.name = text;
    en.subtitle = text;
    en.keywords = text;
    en.description = text;
    en.promotionalText = text;
    en.whatsNew = text;
    return orvtest::ListingBuilder("123", "en-US", QDateTime::currentDateTimeUtc())
        .appInfo(QList{en})
        .version("v1", "1.0", "IOS", QList{en})
        .snapshot;
}

// The fixture supplies app(), the store that the events sheet is opened on; the other cases build
// their own models.
class OutsideTextViews : public orvtest::DataStoreFixture {};

TEST_F(OutsideTextViews, EveryViewShowsMarkupFromOutsideAsItsCharacters) {
    // Declared ahead of the cases and the loop, so it is destroyed after the last view: its
    // watcher has to be ready for as long as any view could open the FIFO.
    orvtest::OutsideTextProbe probe;
    // Without a FIFO no read could be counted, and the read checks below would pass without
    // testing anything.
    ASSERT_TRUE(probe.ready());
    const QString text = probe.markup();

    struct Case {
        const char* name;
        // A factory, not a finished view: the loop takes the read count first, so an image read
        // while the view is being built counts against it too.
        std::function<Shown()> show;
        // What the view shows of the text, when not all of it.
        std::optional<QString> shows = std::nullopt;
    };
    const Case cases[] = {
        {"an alert's message and informative text (errors, names)",
         [&] {
             QMessageBox* box =
                 qsw::showAlert(qsw::Alert::notice(qsw::Alert::Icon::warning, text, text), nullptr);
             // The deleter runs even though the stored pointer is null. It goes through a QPointer
             // because the box may already have been deleted by then, and deleting null does
             // nothing.
             return Shown{box, std::shared_ptr<void>(nullptr, [box = QPointer<QMessageBox>(box)](void*) {
                              delete box.data();
                          })};
         }},
        {"an AI answer: its text and a table's header and cells",
         [&] {
             auto answer = std::make_unique<ChatAnswerView>();
             // The text appears as a paragraph, as a header cell and as a body cell. The blank
             // line keeps the paragraph from running into the table.
             answer->setMarkdown(text + "\n\n| " + text + " | Downloads |\n|---|---|\n| " + text +
                                 " | 120 |\n");
             answer->finish(true);
             answer->resize(420, 400);
             return owned(std::move(answer));
         }},
        {"the question an AI answer asks, and its options",
         [&] {
             // The first option fills both of its fields with the text, the second leaves the
             // optional one empty, so both shapes are built.
             AIChatQuestion question{text, {{text, text}, {"Stop", std::nullopt}}};
             return owned(std::make_unique<ChatQuestionCard>(question));
         }},
        {"a saved question of the user's", [&] { return owned(std::make_unique<ChatUserBubble>(text)); }},
        {"a suggested question from an insight",
         [&] { return owned(std::make_unique<ChatSuggestionBubble>(text)); }},
        {"the AI tool's sign-in: its message, detail, error and the address it printed",
         [&] {
             AISignInPromptView::Operations operations;
             // Runs no tool: it reports an address ending in the text as progress, then returns
             // the text as the outcome, so both ways into the view are covered.
             operations.signIn = [text](AIBackend, std::function<void(const QString&)> progress) {
                 progress("https://auth.example.com/" + text);
                 return std::optional<QString>(text);
             };
             auto* model = new orv::AISignInModel(AIBackend::claude, operations);
             auto prompt = std::make_unique<AISignInPromptView>(*model, text, true, text, operations);
             // The prompt refers to the model, so the model becomes its child: children are
             // deleted only after the prompt's own destructor has run.
             model->setParent(prompt.get());
             prompt->signIn();
             // The outcome may arrive later, and the prompt has to be looked at once it shows it.
             orvtest::waitUntil([&] { return !prompt->isSigningIn(); });
             return owned(std::move(prompt));
         }},
        {"the Reviews tab: the app's name, a review and its response",
         [&] {
             auto translations = std::make_shared<ReviewTranslations>(QStringList{"en"});
             ReviewsModel::Environment environment;
             // The only source of reviews in this environment; the app is marked as a demo below
             // so that load() uses it.
             environment.demoSnapshot = [text](const QString& appID) {
                 ReviewsSnapshot snapshot;
                 snapshot.appID = appID;
                 snapshot.fetchedAt = QDateTime::currentDateTimeUtc();
                 snapshot.reviews = {reviewSaying(text)};
                 return std::optional<ReviewsSnapshot>(snapshot);
             };
             // Drops the callback and returns an empty handle, so nothing the model schedules for
             // later ever runs.
             environment.after = [](std::chrono::milliseconds, std::function<void()>) {
                 return std::shared_ptr<void>();
             };
             // The model gets a bare pointer to the translations and the view one to the model.
             // Both are therefore handed to owned() as a pair, in which the model, being second,
             // is destroyed before the translations.
             auto model = std::make_shared<ReviewsModel>(environment, translations.get());
             auto view = std::make_unique<ReviewsView>(model.get(), [](const QString&) { return QImage(); });
             view->resize(900, 700);
             TrackedApp app = appNamed(text);
             app.isDemo = true;
             model->load(app);
             // Before the cards exist there is no review on screen to look at.
             orvtest::waitUntil([&] { return !view->cards().isEmpty(); });
             return owned(std::move(view),
                          std::make_shared<
                              std::pair<std::shared_ptr<ReviewTranslations>, std::shared_ptr<ReviewsModel>>>(
                              translations, model));
         }},
        {"the reply sheet: the review replied to",
         [&] {
             auto translations = std::make_shared<ReviewTranslations>(QStringList{"en"});
             auto* model =
                 new ReviewReplyModel(appNamed(text), reviewSaying(text), translations.get(), {}, false, {});
             return owned(std::make_unique<ReviewReplyView>(model, QImage()), translations);
         }},
        {"the Listing tab: the listing's texts and keywords",
         [&] {
             const ListingSnapshot snapshot = listingSaying(text);
             ListingModel::Environment environment;
             // Answers within the call itself, so this case needs no wait.
             environment.loadSnapshot = [snapshot](const QString&, QObject*, const qsw::CancelToken&,
                                                   auto done) { done(snapshot); };
             // The clock stands at the moment of the fetch, which makes the snapshot's age zero.
             environment.now = [snapshot] { return snapshot.fetchedAt; };
             // Never calls back, so no refresh can replace the snapshot.
             environment.refreshListing = [](const QString&, QObject*, ListingModel::ReadDone) {};
             auto model = std::make_shared<ListingModel>(environment);
             model->setApp(appNamed(text));
             auto view = std::make_unique<ListingView>(*model);
             view->resize(900, 700);
             model->startReview();
             // Called by hand after startReview(), so the widgets match the model before they are
             // looked at.
             view->render();
             return owned(std::move(view), model);
         }},
        {"a listing sheet's header: the app's name and version",
         [&] { return owned(std::make_unique<ListingSheetHeader>(QImage(), text, text)); }},
        {"a listing check's finding, written by the AI tool",
         [&] { return owned(std::make_unique<MarkdownTextView>(text + "\n\n- " + text)); }},
        {"an insight card and its details",
         [&] {
             Insight insight = orvtest::InsightCard("downloadsDropped", "2025-03-01")
                                   .severity(Insight::Severity::problem)
                                   .texts(text, text)
                                   .created(QDateTime::currentDateTimeUtc());
             insight.presentation = InsightPresentation{text, {}, {}, {}, {}, {}};
             InsightCardView::Inputs inputs;
             inputs.insight = insight;
             inputs.metrics = InsightCardMetrics::regular();
             auto card = std::make_unique<InsightCardView>(inputs, std::function<bool(const QString&)>());
             card->resize(320, card->heightForWidth(320));
             // Shown and painted once so that the card is laid out before its details button is
             // asked for and clicked.
             card->show();
             card->grab();
             // The details open in a popover of the card's, which is what is looked at.
             if (card->detailsButton()) card->detailsButton()->click();
             // findChild() follows object parents, so it reaches into the popover although that is
             // a window of its own; window() then climbs to it. If no details opened, the root is
             // null and the loop's check fails. The card is kept because the popover belongs to
             // it.
             auto* details = card->findChild<QTextEdit*>();
             return Shown{details ? details->window() : nullptr,
                          std::shared_ptr<InsightCardView>(std::move(card))};
         }},
        {"a report's page, written by the AI tool",
         [&] {
             auto page = std::make_unique<MarkdownPageView>(20);
             page->setMarkdown("# " + text + "\n\n" + text);
             return owned(std::move(page));
         }},
        {"the app rail: account and app names",
         [&] {
             auto rail = std::make_unique<SidebarAppRail>();
             SidebarAppRail::Entry entry{"123", text, text, QImage(), 0, true, false};
             // The selected id equals the entry's, so the app is drawn as the current one. The
             // text is also the section's name.
             rail->update({SidebarAppRail::Section{QUuid::createUuid(), text, {entry}}}, QString("123"));
             rail->resize(90, 500);
             return owned(std::move(rail));
         }},
        {"the events sheet: the app's name and an imported event",
         [&] {
             TrackedApp app = orvtest::makeApp("123", QUuid::createUuid());
             app.name = text;
             AppEvent event;
             event.date = "2025-03-01";
             event.label = text;
             event.type = EventType::version;
             event.origin = EventOrigin::versionHistory;
             event.platform = "IOS";
             app.events = {event};
             // `this->` is needed because the local `app` hides the fixture's app(). The app joins
             // the store before the sheet is opened on it.
             this->app().addApp(app);
             return owned(std::make_unique<EventsEditorViewController>(this->app(), app, std::nullopt));
         }},
        {"the OpenRouter model list: names and ids from the service",
         [&] {
             AIModelChoice model;
             model.id = text;
             model.displayName = text;
             return owned(std::make_unique<OpenRouterModelChooserViewController>(QList<AIModelChoice>{model},
                                                                                 text, QStringList{text}));
         }},
        {"a screenshot file's name",
         [&] {
             // The text contains slashes and the cell shows only what follows the last one. That
             // slash is in the closing link tag, so the expected remainder is just the letter a
             // and an angle bracket.
             ScreenshotFile file;
             file.relativePath = text;
             file.pixelWidth = 1290;
             file.pixelHeight = 2796;
             return owned(std::make_unique<ScreenshotThumbnailCell>(file, QImage(), true));
         },
         text.section(u'/', -1)},
        {"a toast: an agent's reply",
         [&] {
             return owned(std::make_unique<ToastView>(Toast{"t", text, text, {}}));
         }},
        {"a note under a setup step: a key file's or the feedback service's error",
         [&] {
             return owned(std::make_unique<SetupNote>("exclamationmark.triangle.fill",
                                                      ColorRole::systemOrange, text, 12));
         }},
        {"an empty state", [&] { return owned(std::make_unique<TitledEmptyView>(text, text)); }},
        {"an information popover", [&] { return owned(std::make_unique<InfoPopoverWindow>(text)); }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compared per case, so a read is blamed on the view that caused it and not on every later
        // one.
        const int readsBefore = probe.reads();
        // Lives for one turn of the loop, so each view is gone before the next is built.
        const Shown shown = c.show();
        ASSERT_TRUE(shown.root);
        // Has to come before both checks: laying out, painting and showing tooltips are what would
        // make rich text load its image.
        orvtest::exercise(shown.root);
        EXPECT_EQ(probe.reads(), readsBefore) << "the view read the image its text names";
        EXPECT_FALSE(orvtest::placesShowing(shown.root, c.shows.value_or(text)).isEmpty())
            << "the text is not shown as it is";
    }
}

}  // namespace
