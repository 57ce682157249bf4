#pragma once
// The Listing tab of a main window's detail pane: the listing page (ListingView) over one
// ListingModel for the controller's whole life, a placeholder while no app is selected, read
// failures as toasts with "Try Again" (a refused listing key also re-tests the account's key), and
// the listing's sheets: edit, review of suggested changes (also for insight cards and chat answers),
// new language, new version and the screenshot upload. One sheet at a time, window-modal over the
// window.
//
// Reads go through the agent, the snapshot file is decoded on a worker. The application's
// activation, a change of the accounts and a saved listing of the shown app make it read again.
//
// Main thread.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "Model/Accounts/TrackedApp.h"
#include "Model/Insights/Insight.h"
#include "Model/Listing/ListingSnapshot.h"
#include "app/Models/Listing/ListingModel.h"
#include "app/Services/Listing/ScreenshotPreviews.h"
#include "app/ViewControllers/Shell/MainWindowServices.h"
#include "utils/CancelToken.h"

class QLabel;

namespace orv {

class AITranslator;
class ListingFixModel;
struct ListingFixProposal;
class ListingView;
class ScreenshotUploadModel;

class ListingViewController : public QWidget {
    Q_OBJECT

public:
    explicit ListingViewController(MainWindowServices services, QWidget* parent = nullptr);
    ~ListingViewController() override;

    static constexpr int sheetWidth = 640;
    static constexpr int sheetHeight = 620;

    const std::optional<TrackedApp>& currentApp() const { return m_currentApp; }
    void setCurrentApp(const std::optional<TrackedApp>& app);
    ListingModel& model() const { return *m_model; }
    ListingView* view() const { return m_view; }
    QLabel* placeholder() const { return m_placeholder; }
    // The sheet shown now, if any.
    QDialog* sheet() const { return m_sheet; }

    // Shows the review of suggested changes for `model` (taking it); nothing, and the model is
    // dropped, while another sheet is shown or when the tab is in no window.
    void presentListingFix(ListingFixModel* model);
    // The review of an insight card's changes; `clearing` when the card clears once they are live.
    void presentInsightFix(const TrackedApp& app, const Insight& insight, bool clearing);
    // The review of the changes a chat answer proposed for `app`.
    void presentProposalFix(const TrackedApp& app, const ListingFixProposal& proposal);

    // Where screenshot previews come from (tests point it at a local folder and server).
    void setScreenshotPreviews(const ScreenshotPreviews& previews) { m_previews = previews; }
    // The preview window shown now, if any.
    QDialog* previewDialog() const { return m_previewDialog; }

    void appDidBecomeActive();
    void accountsDidChange();
    void listingWasSaved(const QString& appID);
    // "ScreenshotUploadDidFinish": the shown app's registered upload changed App Store Connect.
    void screenshotUploadDidFinish(const QString& appID);
    // The upload sheet for `upload`; its close registers a running upload, else finishes it and reads
    // the listing again when it changed something. Nothing while another sheet is shown, or while
    // another upload of the app sends.
    void presentScreenshotUpload(const std::shared_ptr<ScreenshotUploadModel>& upload);

private:
    void readFailed(const QString& message, const ListingModel::Read& read);
    QDialog* makeSheet(QWidget* content, int width, int height);
    bool canPresent() const;
    void presentEdit(const QString& platform, const QString& versionID, const QString& locale);
    void presentNewVersion(const QString& platform, const QList<ListingVersion>& versions);
    void presentNewLanguage(const ListingSnapshot& snapshot, const ListingVersion& version);
    void recordSave(const QString& appID);
    void previewScreenshots(const QList<ListingScreenshot>& screenshots, const QString& startID);

    MainWindowServices m_services;
    std::optional<TrackedApp> m_currentApp;
    ListingModel* m_model;
    ListingView* m_view;
    QLabel* m_placeholder;
    QPointer<QDialog> m_sheet;
    // Thumbnail downloads; cancelled when the tab goes.
    qsw::CancelToken m_cancel;
    ScreenshotPreviews m_previews;
    // Translates the changes of the fix and edit sheets; none without a data store.
    std::unique_ptr<AITranslator> m_translator;
    QPointer<QDialog> m_previewDialog;
};

}  // namespace orv
