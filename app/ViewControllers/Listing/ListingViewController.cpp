/*
 * Keeps the listing tab on one current app: it builds the ListingModel's environment from the
 * window's services, shows either the listing or a placeholder, and opens sheets and screenshot
 * previews on request. The model asks for a sheet by signal; the sheet gets a model of its own,
 * whose closed signal ends the sheet and tells what was saved. Saves of text are posted to
 * ListingSaves, and its listingWasSaved signal brings the current app's model to refresh. New
 * versions, new languages and finished uploads refresh the model directly. One sheet is tracked at
 * a time, and canPresent refuses another while it exists. Slow work runs on workers under one
 * cancel token, which the destructor cancels first.
 */
#include "app/ViewControllers/Listing/ListingViewController.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Services/Storage/DataStore.h"
#include "Services/Storage/DataStoreChanges.h"
#include "Services/Storage/ListingStore.h"
#include "app/Models/Common/ToastCenter.h"
#include "app/Models/Common/UIState.h"
#include "app/Models/Listing/ListingEditModel.h"
#include "app/Models/Listing/ListingFixModel.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Models/Listing/ListingNewLanguageModel.h"
#include "app/Models/Listing/ListingNewVersionModel.h"
#include "app/Models/Listing/ListingSaves.h"
#include "app/Models/Screenshots/ScreenshotUploads.h"
#include "app/Services/Accounts/AccountKeyRecheck.h"
#include "app/Services/Agent/AgentClient.h"
#include "app/Services/Common/AppIconService.h"
#include "app/Services/Common/IconTransfer.h"
#include "app/Services/Demo/DemoListing.h"
#include "app/Services/Listing/AITranslator.h"
#include "app/Services/Listing/ListingSheetServices.h"
#include "app/ViewControllers/Screenshots/ScreenshotPreviewController.h"
#include "app/Views/Common/SetupSheet.h"
#include "app/Views/Common/SheetPresentation.h"
#include "app/Views/Common/Typography.h"
#include "app/Views/Listing/ListingEditView.h"
#include "app/Views/Listing/ListingFixView.h"
#include "app/Views/Listing/ListingNewLanguageView.h"
#include "app/Views/Listing/ListingNewVersionView.h"
#include "app/Views/Listing/ListingView.h"
#include "app/Views/Screenshots/ScreenshotPreviewDialog.h"
#include "app/Views/Screenshots/ScreenshotUploadView.h"
#include "platform/AppEnvironment.h"
#include "utils/WorkerCall.h"
#include "utils/ui/PlainText.h"

namespace orv {

namespace {

// Folds the agent's two outcomes into one optional text. A failure becomes its error description,
// a success passes its own optional value on, so the model handles a text from either in the same
// way, and nullopt means the call succeeded with nothing to report.
AgentClient::TextDone textDone(ListingModel::ReadDone done) {
    return [done = std::move(done)](const AgentCallResult<std::optional<QString>>& result) {
        done(result.ok() ? result.value() : std::optional<QString>(result.error().description()));
    };
}

// The closures keep raw pointers to the services, so those must outlive the model that holds this
// environment. A null agent, store or sheet service leaves its functions unset.
ListingModel::Environment modelEnvironment(const MainWindowServices& services) {
    ListingModel::Environment environment;
    AgentClient* agent = services.agent;
    if (agent) {
        environment.refreshListing = [agent](const QString& appID, QObject* context,
                                             ListingModel::ReadDone done) {
            agent->refreshListing(appID, context, textDone(std::move(done)));
        };
        environment.fetchVersion = [agent](const QString& appID, const QString& versionID, QObject* context,
                                           ListingModel::ReadDone done) {
            agent->fetchListingVersion(appID, versionID, context, textDone(std::move(done)));
        };
    }
    if (DataStore* store = services.store) {
        environment.loadSnapshot = ListingModel::storeSnapshotLoader(store->paths());
        environment.accountFor = [store](const TrackedApp& app) { return store->account(app.accountID); };
    }
    environment.demoSnapshot = [](const QString& appID) { return DemoListing::snapshot(appID); };
    // Without defaults from the window, the application's own are used, so the pointer captured
    // below is never null.
    qsw::UserDefaults* defaults = services.defaults ? services.defaults : &AppEnvironment::defaults();
    // Reads the stored state afresh on each call, so a platform saved since the last call is
    // found. No stored map and no entry for the app both give nullopt.
    environment.savedPlatform = [defaults](const QString& appID) -> std::optional<QString> {
        const UIState state = UIState::load(*defaults);
        if (!state.listingPlatformByApp) return std::nullopt;
        const auto found = state.listingPlatformByApp->find(appID);
        if (found == state.listingPlatformByApp->end()) return std::nullopt;
        return found->second;
    };
    environment.savePlatform = [defaults](const QString& platform, const QString& appID) {
        UIState::setListingPlatform(platform, appID, *defaults);
    };
    ListingSaves* saves = services.listingSaves;
    // The null check sits inside the closure, so this function is set even when there is no save
    // list; the model then gets nullopt.
    environment.listingSavedAt = [saves](const QString& appID) -> std::optional<QDateTime> {
        return saves ? saves->savedAt(appID) : std::nullopt;
    };
    environment.now = [] { return QDateTime::currentDateTimeUtc(); };
    // The timer is bound to context: if that object is destroyed within the 900 ms, done is not
    // called.
    environment.demoDelay = [](QObject* context, std::function<void()> done) {
        QTimer::singleShot(900, context, std::move(done));
    };
    if (const ListingSheetServices* listing = services.listing) {
        environment.review = listing->reviewEnvironment();
        environment.screenshots = listing->screenshotsEnvironment();
        environment.uploadEnvironment = [listing](const TrackedApp& app) {
            return listing->screenshotUploadEnvironment(app);
        };
    }
    environment.uploads = services.screenshotUploads;
    return environment;
}

}  // namespace

// The initialiser passes m_cancel to m_previews. Members are initialised in declaration order, so
// m_cancel has to stay declared ahead of m_previews.
ListingViewController::ListingViewController(MainWindowServices services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_previews(ScreenshotPreviews::defaultFolder(), {}, m_cancel) {
    setObjectName(QStringLiteral("listingTab"));
    m_model = new ListingModel(modelEnvironment(m_services), this);
    // The translator exists only with a store; the sheets' views are handed a null pointer
    // otherwise.
    if (m_services.store) m_translator = std::make_unique<AITranslator>(*m_services.store);
    connect(m_model, &ListingModel::readFailed, this, &ListingViewController::readFailed);
    connect(m_model, &ListingModel::openAccountSettings, this, [this](const QUuid& accountID) {
        if (m_services.openAccountSettings) m_services.openAccountSettings(accountID);
    });
    connect(m_model, &ListingModel::fixRequested, this, [this](const Insight& finding) {
        if (m_currentApp) presentInsightFix(*m_currentApp, finding, false);
    });
    connect(m_model, &ListingModel::editRequested, this, &ListingViewController::presentEdit);
    connect(m_model, &ListingModel::newVersionRequested, this, &ListingViewController::presentNewVersion);
    connect(m_model, &ListingModel::newLanguageRequested, this, &ListingViewController::presentNewLanguage);
    connect(m_model, &ListingModel::uploadScreenshotsRequested, this,
            &ListingViewController::presentScreenshotUpload);

    // Built without a parent; adding it to the layout below makes this widget its owner.
    m_view = new ListingView(*m_model);
    if (m_services.scrollPositions) m_view->rememberScrollPositions(*m_services.scrollPositions);
    if (AppIconService* icons = m_services.icons)
        m_view->icon = [icons](const QString& appID) { return icons->icon(appID); };
    // Thumbnails: https only, bounded, without App Store Connect credentials (the artwork rules).
    const qsw::CancelToken cancel = m_cancel;
    // Captures a copy of the token and not the controller, so the closure itself never touches a
    // destroyed tab.
    m_view->loadThumbnail = [cancel](const QUrl& url, QObject* context, std::function<void(QImage)> done) {
        qsw::runOnWorker<QImage>(
            context, cancel,
            [url, cancel] {
                const std::optional<IconTransfer::Response> response =
                    IconTransfer::fetchArtwork(url, cancel);
                // No response, a status other than 200 and data that cannot be decoded all end as
                // a null image. The same goes for a worker that yields no value, so the view has
                // one failure case to handle.
                return response && response->status == 200 ? QImage::fromData(response->body) : QImage();
            },
            [done](qsw::WorkerOutcome<QImage> outcome) { done(outcome.value ? *outcome.value : QImage()); });
    };
    connect(m_view, &ListingView::previewRequested, this, &ListingViewController::previewScreenshots);
    m_placeholder = qsw::plainLabel(QStringLiteral("Select an app in the sidebar"));
    m_placeholder->setFont(uiFont(15));
    m_placeholder->setForegroundRole(QPalette::PlaceholderText);
    m_placeholder->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    layout->addWidget(m_placeholder);
    setFocusProxy(m_view);

    if (m_services.store)
        connect(&m_services.store->changes(), &DataStoreChanges::accountsChanged, this,
                &ListingViewController::accountsDidChange);
    if (m_services.screenshotUploads)
        connect(m_services.screenshotUploads, &ScreenshotUploads::uploadDidFinish, this,
                &ListingViewController::screenshotUploadDidFinish);
    if (m_services.listingSaves)
        connect(m_services.listingSaves, &ListingSaves::listingWasSaved, this,
                &ListingViewController::listingWasSaved);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) appDidBecomeActive();
    });
    // Has to come after the view, placeholder and model are built, as it uses all three. The tab
    // starts with the placeholder showing.
    setCurrentApp(std::nullopt);
}

// Cancelling comes first so that worker answers are dropped during teardown. Sheets from makeSheet
// have no parent, so nothing else would delete an open one, and it must go while m_translator,
// which its view may use, still exists. Dialogs that were closed and deleted earlier have already
// cleared their pointers.
ListingViewController::~ListingViewController() {
    m_cancel.cancel();
    if (m_sheet) delete m_sheet.data();
    if (m_previewDialog) delete m_previewDialog.data();
}

// Only the message about the listing key starts a recheck of the account's key; other failures go
// straight to the toast. The toast id depends on the app alone, so repeated failures for one app
// share an id.
void ListingViewController::readFailed(const QString& message, const ListingModel::Read& read) {
    if (message == ListingModel::listingKeyMessage && m_currentApp && m_services.keyRecheck)
        m_services.keyRecheck->recheck(m_currentApp->accountID, QStringLiteral("a refused listing read"));
    if (!m_services.toasts) return;
    Toast toast;
    toast.id = QStringLiteral("listing-") + read.appID;
    toast.title = QStringLiteral("Couldn’t read the listing");
    toast.message = message;
    toast.appID = read.appID;
    // The toast can outlast the tab, and pressing Try Again then does nothing. The read is
    // captured by value, so the retry repeats the one that failed, even if another has started
    // since.
    const QPointer<ListingViewController> self(this);
    toast.action = Toast::Action{QStringLiteral("Try Again"), [self, read] {
                                     if (self) self->m_model->retry(read);
                                 }};
    m_services.toasts->show(toast);
}

// The app is stored before the model hears of it, so that a slot run by a signal from setApp would
// already see the new app.
void ListingViewController::setCurrentApp(const std::optional<TrackedApp>& app) {
    m_currentApp = app;
    m_view->setHidden(!app);
    m_placeholder->setHidden(app.has_value());
    m_model->setApp(app);
}

// Tests the window and not the tab, so a listing behind another tab is refreshed too, while one in
// a hidden window is left alone.
void ListingViewController::appDidBecomeActive() {
    if (!m_currentApp || !window()->isVisible()) return;
    m_model->refreshIfStale();
}

// Compares the need for a key before and after the update and refreshes only when it goes from
// true to false, that is, when a usable key has just turned up. False to false, as after an
// unrelated account change, causes no read.
void ListingViewController::accountsDidChange() {
    const bool needed = m_model->needsListingKey();
    m_model->updateNeedsListingKey();
    if (needed && !m_model->needsListingKey()) m_model->refresh();
}

void ListingViewController::listingWasSaved(const QString& appID) {
    if (m_currentApp && m_currentApp->id == appID) m_model->refreshAfterSave();
}

// Covers uploads that went on after their sheet was closed. A finish for an app that is not
// current is ignored.
void ListingViewController::screenshotUploadDidFinish(const QString& appID) {
    if (!m_currentApp || m_currentApp->id != appID || !m_services.screenshotUploads) return;
    const std::shared_ptr<ScreenshotUploadModel> upload = m_services.screenshotUploads->upload(appID);
    if (upload && upload->didChange()) m_model->refreshAfterSave();
}

void ListingViewController::presentScreenshotUpload(const std::shared_ptr<ScreenshotUploadModel>& upload) {
    if (!upload || !canPresent()) return;
    // A second upload of an app is refused while its first one still sends.
    if (m_services.screenshotUploads) {
        // An upload may reopen its own sheet while it sends: running == upload passes, and only a
        // different model in the uploading phase blocks.
        const auto running = m_services.screenshotUploads->upload(upload->app().id);
        if (running && running != upload && running->phase() == ScreenshotUploadModel::Phase::uploading)
            return;
    }
    const QImage icon = m_services.icons ? m_services.icons->icon(upload->app().id) : QImage();
    const QPointer<ListingViewController> self(this);
    // The connection below is stored with the model itself, so capturing a shared_ptr there would
    // make the model keep itself alive.
    const std::weak_ptr<ScreenshotUploadModel> weak = upload;
    QDialog* sheet = ScreenshotUploadView::present(upload, icon, this, &ScreenshotPreviewController::open);
    if (!sheet) return;
    connect(upload.get(), &ScreenshotUploadModel::closed, sheet, [self, weak](bool didChange) {
        if (!self) return;
        const std::shared_ptr<ScreenshotUploadModel> model = weak.lock();
        if (!model) return;
        ScreenshotUploads* uploads = self->m_services.screenshotUploads;
        // Closed while still sending: the upload is handed to ScreenshotUploads and nothing is
        // refreshed yet. screenshotUploadDidFinish does that once the sending ends.
        if (model->phase() == ScreenshotUploadModel::Phase::uploading) {
            if (uploads) uploads->registerUpload(model);
            return;
        }
        // Read before finish, which may change the registration. A registered upload is refreshed
        // through uploadDidFinish, so refreshing here as well would read the listing twice.
        // Closing an unregistered upload after it changed something gives didChange true and
        // wasRegistered false, and refreshes here.
        const bool wasRegistered = uploads && uploads->isRegistered(*model);
        if (uploads) uploads->finish(*model);
        if (didChange && !wasRegistered) self->m_model->refreshAfterSave();
    });
    m_sheet = sheet;
}

// The view's preparing flag doubles as the guard against a second request: it is set before the
// download starts and cleared when the answer arrives, so further clicks in between are ignored.
void ListingViewController::previewScreenshots(const QList<ListingScreenshot>& screenshots,
                                               const QString& startID) {
    if (screenshots.isEmpty() || m_view->isPreparingPreview()) return;
    // Only the default folder is removed at quit; a folder set to anything else is left in place.
    if (m_previews.folder() == ScreenshotPreviews::defaultFolder())
        ScreenshotPreviews::removeDefaultFolderAtQuit();
    m_view->setPreparingPreview(true);
    // The worker gets its own copy and so never reads the controller's members from another
    // thread.
    const ScreenshotPreviews previews = m_previews;
    using Files = QList<std::pair<QString, QString>>;
    qsw::runOnWorker<Files>(
        this, m_cancel, [previews, screenshots] { return previews.downloadAll(screenshots); },
        [this, startID](qsw::WorkerOutcome<Files> outcome) {
            // Cleared ahead of the empty check, or a failed download would leave previews blocked.
            m_view->setPreparingPreview(false);
            const Files files = outcome.value ? *outcome.value : Files();
            if (files.isEmpty()) {
                QApplication::beep();
                return;
            }
            QStringList paths;
            int start = 0;
            for (const auto& [id, path] : files) {
                // The index counts the files that arrived, not the screenshots asked for. If A, B
                // and C were requested and only B and C came back, starting at C gives 1. When the
                // start screenshot itself is absent, the preview opens at 0.
                if (id == startID) start = int(paths.size());
                paths.append(path);
            }
            if (m_previewDialog) m_previewDialog->close();
            auto* dialog = ScreenshotPreviewController::open(paths, start, window());
            m_previewDialog = dialog;
            dialog->show();
            dialog->raise();
            dialog->activateWindow();
        });
}

void ListingViewController::recordSave(const QString& appID) {
    if (m_services.listingSaves) m_services.listingSaves->post(appID, QDateTime::currentDateTimeUtc());
}

// A closed sheet still counts until Qt has really deleted it, which happens back in the event
// loop, so a new sheet cannot be opened straight from the closing of the last one.
bool ListingViewController::canPresent() const {
    return window() && window()->isVisible() && !m_sheet;
}

// Overwrites m_sheet, so callers check canPresent first. The layout makes the sheet the owner of
// content; the caller gives its model to the sheet too, and closing then frees the lot.
QDialog* ListingViewController::makeSheet(QWidget* content, int width, int height) {
    auto* sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("listingSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    sheet->resize(SetupSheet::sheetSize(this, width, height));
    m_sheet = sheet;
    return sheet;
}

// Takes ownership of the model: it goes to the sheet, or is deleted here when no sheet can be
// shown.
void ListingViewController::presentListingFix(ListingFixModel* model) {
    if (!model) return;
    if (!canPresent()) {
        model->deleteLater();
        return;
    }
    const QString appID = model->app().id;
    const QImage icon = m_services.icons ? m_services.icons->icon(appID) : QImage();
    auto* view = new ListingFixView(*model, icon, m_translator.get());
    QDialog* sheet = makeSheet(view, sheetWidth, sheetHeight);
    model->setParent(sheet);
    const QPointer<ListingViewController> self(this);
    const QPointer<QDialog> guard(sheet);
    // The save time counts from the save itself, also when the tab is gone by the time it closes.
    connect(model, &ListingFixModel::savedChanged, this, [self, model, appID] {
        if (self && !model->saved().isEmpty()) self->recordSave(appID);
    });
    connect(model, &ListingFixModel::closed, this, [this, guard, model, appID] {
        // Read before the sheet is closed, because the sheet owns the model and closing it leads
        // to the model's deletion.
        const bool saved = !model->saved().isEmpty();
        if (guard) guard->close();
        if (saved) recordSave(appID);
    });
    SheetPresentation::open(*sheet, this);
    // Loading starts last, with the signals connected and the sheet open, so nothing the model
    // reports while loading is missed.
    model->load();
}

void ListingViewController::presentInsightFix(const TrackedApp& app, const Insight& insight, bool clearing) {
    // Checked before the model is built, so no model or environment is made for a sheet that
    // cannot open.
    if (!m_services.listing || !canPresent()) return;
    presentListingFix(
        ListingFixModel::forInsight(app, insight, clearing, m_services.listing->fixEnvironment(app)));
}

void ListingViewController::presentProposalFix(const TrackedApp& app, const ListingFixProposal& proposal) {
    if (!m_services.listing || !canPresent()) return;
    presentListingFix(ListingFixModel::forProposal(app, proposal, m_services.listing->fixEnvironment(app)));
}

void ListingViewController::presentEdit(const QString& platform, const QString& versionID,
                                        const QString& locale) {
    if (!m_services.listing || !m_currentApp || !canPresent()) return;
    // A copy, because the current app can change while the sheet is open and the save must be
    // recorded for the app that was edited.
    const TrackedApp app = *m_currentApp;
    ListingEditModel::Environment environment =
        m_services.listing->editEnvironment(app, platform, std::optional<QString>(versionID));
    // Taken in a statement of its own: the next line moves environment away, and the order in
    // which arguments are evaluated is not fixed.
    const bool hasAI = bool(environment.write);
    auto* model = new ListingEditModel(app, platform, versionID, locale, hasAI, std::move(environment));
    const QImage icon = m_services.icons ? m_services.icons->icon(app.id) : QImage();
    auto* view = new ListingEditView(*model, icon, m_translator.get());
    QDialog* sheet = makeSheet(view, sheetWidth, sheetHeight);
    model->setParent(sheet);
    const QPointer<ListingViewController> self(this);
    const QPointer<QDialog> guard(sheet);
    connect(model, &ListingEditModel::reviewChanged, this, [self, model, app] {
        if (ListingFixModel* review = model->review())
            connect(review, &ListingFixModel::savedChanged, self, [self, review, app] {
                if (self && !review->saved().isEmpty()) self->recordSave(app.id);
            });
    });
    // The sheet can already be gone when this runs, hence the guard; the save is recorded either
    // way.
    connect(model, &ListingEditModel::closed, this, [this, guard, app](bool saved) {
        if (guard) guard->close();
        if (saved) recordSave(app.id);
    });
    SheetPresentation::open(*sheet, this);
    model->load();
}

void ListingViewController::presentNewVersion(const QString& platform,
                                              const QList<ListingVersion>& versions) {
    if (!m_services.listing || !m_currentApp || !canPresent()) return;
    const TrackedApp app = *m_currentApp;
    auto* model = new ListingNewVersionModel(app, platform, versions,
                                             m_services.listing->newVersionEnvironment(app, platform));
    const QImage icon = m_services.icons ? m_services.icons->icon(app.id) : QImage();
    QDialog* sheet = makeSheet(new ListingNewVersionView(*model, icon, app.name, platform), 440, 250);
    model->setParent(sheet);
    const QPointer<QDialog> guard(sheet);
    connect(model, &ListingNewVersionModel::closed, this,
            [this, guard, platform](const std::optional<QString>& created) {
                if (guard) guard->close();
                if (!created) return;
                // The awaited version is set before the refresh starts, so that the model knows
                // what to look for in the new listing. When nothing was created, the handler has
                // already returned and no read is made.
                m_model->setAwaitedVersion(ListingModel::AwaitedVersion{platform, *created});
                m_model->refreshAfterSave();
            });
    SheetPresentation::open(*sheet, this);
}

void ListingViewController::presentNewLanguage(const ListingSnapshot& snapshot,
                                               const ListingVersion& version) {
    if (!m_services.listing || !m_currentApp || !canPresent()) return;
    const TrackedApp app = *m_currentApp;
    auto* model =
        new ListingNewLanguageModel(app, snapshot, version, m_services.listing->newLanguageEnvironment(app));
    const QImage icon = m_services.icons ? m_services.icons->icon(app.id) : QImage();
    QDialog* sheet = makeSheet(new ListingNewLanguageView(*model, icon), 440, 320);
    model->setParent(sheet);
    const QPointer<QDialog> guard(sheet);
    connect(model, &ListingNewLanguageModel::closed, this,
            [this, guard](const std::optional<QString>& locale) {
                if (guard) guard->close();
                if (!locale) return;
                // As with a new version, the awaited locale has to be in place before the refresh;
                // nullopt means no language was added.
                m_model->setAwaitedLocale(*locale);
                m_model->refreshAfterSave();
            });
    SheetPresentation::open(*sheet, this);
}

}  // namespace orv
