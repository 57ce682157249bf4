/*
 * Stacks the review list and a placeholder in one layout and ties the list's model to storage, the
 * agent, the translator and the toasts. setCurrentApp is the switch between apps: it stores the
 * app, picks the page and loads the model, and the handlers check that stored app when they run.
 * Failures of the model and the translations end here as toasts, and a reply written in the sheet
 * goes back into the model with the app it was opened for. The services that read and write are
 * built when there is a data store, so the code that uses them tests for them first.
 */
#include "app/ViewControllers/Reviews/ReviewsViewController.h"

#include <QGuiApplication>
#include <QLabel>
#include <QStackedLayout>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Services/Accounts/AccountSetupContext.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Listing/AITranslator.h"
#include "app/Services/Reviews/ReviewsServices.h"
#include "app/Views/Common/ColorRoles.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Reviews/ReviewReplyView.h"
#include "app/Views/Reviews/ReviewsView.h"
#include "utils/ui/PlainText.h"

namespace orv {

// The order of construction matters: the translations take the translator, the model takes the
// translations, the view takes the model, and the closing setCurrentApp needs the finished stack.
ReviewsViewController::ReviewsViewController(MainWindowServices services, QWidget* parent, After after)
    : QWidget(parent), m_services(std::move(services)), m_after(std::move(after)) {
    setAttribute(Qt::WA_StyledBackground, false);
    // Without a data store (a bare window in tests) the tab reads and writes nothing.
    if (m_services.store) {
        // The account setup's keychain is used when there is a setup, and the general API key
        // store otherwise.
        m_io = std::make_unique<ReviewsServices>(
            *m_services.store, m_services.setup ? m_services.setup->keychain : KeychainStore::apiKeys(),
            m_services.agent, m_services.analytics);
        m_translator = std::make_unique<AITranslator>(*m_services.store);
    }
    // Without a data store get() is null here. The translator stays owned by m_translator; the
    // translations just borrow the pointer.
    m_translations = new ReviewTranslations(ReviewTranslations::systemLanguages(), m_translator.get(), this);
    ReviewsModel::Environment environment = m_io ? m_io->modelEnvironment() : ReviewsModel::Environment();
    // A pause function given by the caller replaces the one from the services, here and in
    // presentReply, so both waits can be driven from outside.
    if (m_after) environment.after = m_after;
    m_model = new ReviewsModel(environment, m_translations, this);

    connect(m_model, &ReviewsModel::refreshFailed, this, &ReviewsViewController::showRefreshFailure);
    connect(m_translations, &ReviewTranslations::translationFailed, this, [this](const QString& message) {
        // A translation under way ends with its app: the failure is the shown app's.
        if (m_services.toasts)
            m_services.toasts->show({QStringLiteral("review-translation"),
                                     QStringLiteral("Couldn\u2019t translate"), message, std::nullopt,
                                     m_currentApp ? std::optional(m_currentApp->id) : std::nullopt});
    });
    connect(m_translations, &ReviewTranslations::translated, this,
            [this](const QMap<QString, QString>& parameters) {
                if (m_io) m_io->sendUsage(QStringLiteral("Review.translated"), parameters);
            });

    AppIconService* icons = m_services.icons;
    // The view gets a function rather than an image, as the app changes while the view stays.
    // Without an icon service it answers with a null image.
    m_view = new ReviewsView(
        m_model, [icons](const QString& appID) { return icons ? icons->icon(appID) : QImage(); }, this);
    connect(m_view, &ReviewsView::replyRequested, this, &ReviewsViewController::presentReply);
    m_placeholder = qsw::plainLabel(QStringLiteral("Select an app in the sidebar"), this);
    m_placeholder->setAlignment(Qt::AlignCenter);
    m_placeholder->setFont(uiFont(15));
    QPalette palette = m_placeholder->palette();
    palette.setColor(QPalette::WindowText, ColorRoles::color(ColorRole::secondaryLabel, this));
    m_placeholder->setPalette(palette);
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(m_view);
    stack->addWidget(m_placeholder);

    // With this as the context object the connection ends with the tab, although the application
    // object lives on.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) appDidBecomeActive();
    });
    if (m_services.store)
        connect(&m_services.store->changes(), &DataStoreChanges::metricsChanged, this,
                [this](const std::optional<QString>& appID) {
                    // A change that names another app is skipped, and one without an id goes on to
                    // the reload. With app A shown, a change for B returns here, while one for A
                    // or for no particular app reloads the summary.
                    if (appID && (!m_currentApp || m_currentApp->id != *appID)) return;
                    m_model->reloadRatingSummary();
                });
    // Comes last because it casts layout() to the stack made above and calls the model. The tab
    // thus starts on its placeholder.
    setCurrentApp(std::nullopt);
}

ReviewsViewController::~ReviewsViewController() {
    // Deletes an open sheet while the services below are still alive: members go after this body,
    // and child widgets later still, in the QWidget destructor.
    if (m_sheet) delete m_sheet;
}

ReviewReplyView* ReviewsViewController::replySheet() const {
    // The guarded pointer clears itself when the sheet is destroyed, so this gives null before the
    // first reply and again after each sheet is gone.
    return qobject_cast<ReviewReplyView*>(m_sheet.data());
}

// The app is stored before the model loads, so a signal sent during the load is already compared
// with the new app.
void ReviewsViewController::setCurrentApp(const std::optional<TrackedApp>& app) {
    m_currentApp = app;
    auto* stack = static_cast<QStackedLayout*>(layout());
    stack->setCurrentWidget(app ? static_cast<QWidget*>(m_view) : m_placeholder);
    m_model->load(app);
}

void ReviewsViewController::appDidBecomeActive() {
    if (m_currentApp && isVisible()) m_model->refresh();
}

void ReviewsViewController::showRefreshFailure(const QString& message, const QString& appID) {
    if (!m_services.toasts) return;
    // The toast may outlive this tab, so its action holds a guarded pointer instead of this.
    QPointer<ReviewsViewController> self(this);
    // The app's id is part of the toast's id, so failures of two apps do not share one id.
    Toast toast{QStringLiteral("reviews-") + appID, QStringLiteral("Couldn\u2019t read reviews"), message,
                Toast::Action{QStringLiteral("Try Again"),
                              [self, appID] {
                                  // The toast's own app: another app shown meanwhile has its own toasts.
                                  if (!self) return;
                                  // The model refreshes the app it shows. For another app the
                                  // agent is asked directly and its answer is ignored here, which
                                  // leaves the shown list alone.
                                  if (self->m_currentApp && self->m_currentApp->id == appID)
                                      self->m_model->refresh();
                                  else if (self->m_services.agent)
                                      self->m_services.agent->refreshReviews(appID, self, [](const auto&) {});
                              }},
                appID};
    m_services.toasts->show(toast);
}

void ReviewsViewController::presentReply(const CustomerReview& review) {
    // m_sheet is null again once the last sheet is destroyed, so a second request while a sheet
    // exists does nothing.
    if (!m_currentApp || !m_io || !isVisible() || m_sheet) return;
    // A copy, because the shown app can change while the sheet is open and the reply must still be
    // filed under the app it was written for.
    const TrackedApp app = *m_currentApp;
    ReviewReplyModel::Environment environment = m_io->replyEnvironment(app);
    if (m_after) environment.after = m_after;
    auto* model =
        new ReviewReplyModel(app, review, m_translations, m_model->reviews(), m_io->hasAI(), environment);
    auto* sheet =
        new ReviewReplyView(model, m_services.icons ? m_services.icons->icon(app.id) : QImage(), this);
    m_sheet = sheet;
    // The review comes in by reference, so its id is copied for the handler that runs after this
    // method has returned.
    const QString reviewID = review.id;
    connect(model, &ReviewReplyModel::finished, this,
            [this, reviewID, app](const std::optional<CustomerReview::Response>& response) {
                m_model->applyReplyResult(response, reviewID, app);
            });
    connect(model, &ReviewReplyModel::closeRequested, sheet, &ReviewReplyView::dismiss);
    sheet->present(this, ReviewReplyView::preferredHeight);
}

}  // namespace orv
