#pragma once
// The Reviews tab of a main window's detail pane: one ReviewsModel shown through a ReviewsView, or
// "Select an app in the sidebar" while no app is selected. It refreshes the reviews when the
// application becomes active (only while the tab is on screen), reloads the rating summary when the
// app's metrics change, opens the reply sheet for a review (one at a time) and keeps its result, and
// turns failures into toasts: "reviews-<app id>" for a refresh (its "Try Again" refreshes that app)
// and "review-translation" for a translation.
//
// Main thread. Setting the current app (also the same one again) reloads the model.
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>

#include "app/Models/Reviews/ReviewsModel.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"

class QLabel;

namespace orv {

class AITranslator;
class ReviewReplyView;
class ReviewsServices;
class ReviewsView;

class ReviewsViewController : public QWidget {
    Q_OBJECT

public:
    // The demo app's pauses (a refresh, a reply); default: QTimers.
    using After = std::function<std::shared_ptr<void>(std::chrono::milliseconds, std::function<void()>)>;

    explicit ReviewsViewController(MainWindowServices services, QWidget* parent = nullptr, After after = {});
    ~ReviewsViewController() override;

    const std::optional<TrackedApp>& currentApp() const { return m_currentApp; }
    void setCurrentApp(const std::optional<TrackedApp>& app);
    ReviewsModel& model() const { return *m_model; }
    ReviewsView* view() const { return m_view; }
    ReviewReplyView* replySheet() const;

    void appDidBecomeActive();
    void presentReply(const CustomerReview& review);

private:
    void showRefreshFailure(const QString& message, const QString& appID);

    MainWindowServices m_services;
    std::unique_ptr<ReviewsServices> m_io;
    std::unique_ptr<AITranslator> m_translator;
    ReviewTranslations* m_translations;
    ReviewsModel* m_model;
    ReviewsView* m_view;
    QLabel* m_placeholder;
    std::optional<TrackedApp> m_currentApp;
    QPointer<QWidget> m_sheet;
    After m_after;
};

}  // namespace orv
