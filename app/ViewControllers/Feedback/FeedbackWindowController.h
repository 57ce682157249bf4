#pragma once
// The feedback window: the feedback form in a small window of its own, at most one at a time. The
// Help menu's "Send Orvenna Feedback" opens it. The controller makes the form's model, lets the user
// attach one file, keeps the window open while a send runs, and saves the unsent text when the
// window closes.
//
// The environment (settings store, environment rows, log files, the feedback service's settings) is
// set once by the application before the first show(). The controller lives while its window is
// open and is released when it closes.
//
// Main thread only.
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "app/Models/Feedback/FeedbackModel.h"
#include "app/Services/Feedback/FeedbackClient.h"

class QDialog;

namespace qsw {
class UserDefaults;
}

namespace orv {

class FeedbackView;

class FeedbackWindowController : public QObject {
    Q_OBJECT
public:
    struct Environment {
        qsw::UserDefaults* defaults = nullptr;
        // The rows of this machine, the build and the application, read at each send.
        std::function<QList<FeedbackEnvironmentRow>()> environment;
        // The log files whose ends go with feedback, in order.
        QStringList logFiles;
        // The feedback service's endpoint and key, read at each opening; none: not set up.
        std::function<std::optional<FeedbackClient::Settings>()> service;
        // The exchange (tests); empty: the HTTP layer.
        FeedbackClient::Transport transport;
        // Asks for a file to attach; empty: a file dialog as a sheet on the window, answering the
        // chosen path through the callback (not called on cancel).
        std::function<void(QWidget* window, std::function<void(const QString&)> chosen)> chooseFile;
    };
    static void setEnvironment(Environment environment);

    // The open window's controller, or none.
    static FeedbackWindowController* current();
    // Brings the open window forward (for the same audience, or while it sends), or opens a new one
    // (closing one for another audience first, which saves its drafts). No audience means public.
    static void show(FeedbackModel::Reason reason, std::optional<BuildAudience> audience = std::nullopt);

    FeedbackWindowController(std::unique_ptr<FeedbackModel> model, std::unique_ptr<FeedbackClient> client);
    ~FeedbackWindowController() override;

    // The window owns its controller: deleting the window deletes the controller.
    QDialog* window() const { return m_window; }
    FeedbackModel& model() const { return *m_model; }
    FeedbackView* view() const { return m_view; }

    // Asks for a file and attaches it (see attachFile).
    void chooseFile();
    // Checks a chosen file and attaches it, or sets the model's problem: a file that is not there or
    // not a regular file, or cannot be read, is "Orvenna couldn’t read <name>."; its size is checked
    // before it is read (empty, over 10 MB), and its kind after.
    void attachFile(const QString& path);

private:
    void windowWillClose();

    std::unique_ptr<FeedbackClient> m_client;
    std::unique_ptr<FeedbackModel> m_model;
    QDialog* m_window = nullptr;
    FeedbackView* m_view = nullptr;
};

}  // namespace orv
