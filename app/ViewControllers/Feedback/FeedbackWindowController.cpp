/*
 * Opens, feeds and releases a single feedback window, found again through one process-wide
 * controller pointer. show() reads the stored environment, builds a client and a model from it and
 * hands both to a controller that makes itself a child of its dialog, so deleting the dialog ends
 * them all. The dialog calls back to ask whether it may close, to tell that it closes and to pass
 * on Escape. A chosen file goes through attachFile(), which leaves either an attachment or a
 * problem text on the model. setEnvironment() has to come first, since an open window keeps what
 * show() read.
 */
#include "app/ViewControllers/Feedback/FeedbackWindowController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/Models/Feedback/FeedbackLogs.h"
#include "app/Views/Common/FileChooser.h"
#include "app/Views/Common/WindowFrameFit.h"
#include "app/Views/Feedback/FeedbackView.h"

namespace orv {

namespace {

// Made on first use, so it can be read before setEnvironment(); it then has no service, no log
// files and no chooser of its own.
FeedbackWindowController::Environment& feedbackWindowEnvironment() {
    static FeedbackWindowController::Environment environment;
    return environment;
}

// Not owned by a static object: a window must go before the application object does.
FeedbackWindowController*& currentFeedbackController() {
    static FeedbackWindowController* controller = nullptr;
    return controller;
}

// Connects once, however often show() calls it. Without an application object it returns before
// the flag is set, so a later call can still connect.
void releaseAtQuit() {
    static bool connected = false;
    if (connected || !qApp) return;
    connected = true;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] {
        if (FeedbackWindowController* open = currentFeedbackController()) delete open->window();
    });
}

// The window: refuses to close while the form sends; Escape goes to the form.
class FeedbackDialog : public QDialog {
public:
    std::function<bool()> mayClose;
    std::function<void()> willClose;
    std::function<void()> escape;

protected:
    void closeEvent(QCloseEvent* event) override {
        if (mayClose && !mayClose()) {
            event->ignore();
            return;
        }
        // The base class decides first. willClose runs only for an accepted close, so a refused
        // one neither saves drafts nor releases the controller.
        QDialog::closeEvent(event);
        if (event->isAccepted() && willClose) willClose();
    }
    // A plain Escape is kept from QDialog, which would reject the dialog without asking the form.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            if (escape) escape();
            return;
        }
        QDialog::keyPressEvent(event);
    }
};

QString couldNotRead(const QString& path) {
    return QStringLiteral("Orvenna couldn’t read ") + QFileInfo(path).fileName() + u'.';
}

// The size is settled first, because the centred position depends on it.
void centreOnScreen(QWidget* window) {
    window->adjustSize();
    WindowFrameFit::centre(*window);
}

void bringForward(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace

void FeedbackWindowController::setEnvironment(Environment environment) {
    feedbackWindowEnvironment() = std::move(environment);
}

FeedbackWindowController* FeedbackWindowController::current() {
    return currentFeedbackController();
}

void FeedbackWindowController::show(FeedbackModel::Reason reason, std::optional<BuildAudience> audience) {
    const BuildAudience requested = audience.value_or(BuildAudience::publicRelease);
    // Another audience does not replace a window that is sending: closeEvent() would refuse to
    // close it, and two windows would be open. The reason passed in is not applied to a window
    // that is reused.
    if (FeedbackWindowController* open = current()) {
        if (open->model().audience() == requested || open->model().isSending()) {
            bringForward(open->window());
            return;
        }
        // The close runs windowWillClose() inside this call, so the drafts are saved and the
        // shared pointer is empty before the new model is made. The old dialog itself is deleted
        // later.
        open->window()->close();
    }
    const Environment& environment = feedbackWindowEnvironment();
    std::unique_ptr<FeedbackClient> client;
    FeedbackModel::Dependencies dependencies;
    dependencies.defaults = environment.defaults;
    dependencies.environment = environment.environment;
    // No function and a function that answers nothing end alike: client stays null,
    // dependencies.send stays unset, and the window opens all the same.
    if (const auto service = environment.service ? environment.service() : std::nullopt) {
        client = std::make_unique<FeedbackClient>(service->endpoint, environment.transport);
        dependencies.send = client->detachedSend(service->clientKey);
    }
    // The list is copied into the function, so a later setEnvironment() does not change which
    // files an open window collects.
    dependencies.readLogs = [files = environment.logFiles] { return FeedbackLogs::collect(files); };
    auto model = std::make_unique<FeedbackModel>(reason, requested, std::move(dependencies));
    currentFeedbackController() = new FeedbackWindowController(std::move(model), std::move(client));
    releaseAtQuit();
    QDialog* window = current()->window();
    centreOnScreen(window);
    bringForward(window);
}

FeedbackWindowController::FeedbackWindowController(std::unique_ptr<FeedbackModel> model,
                                                   std::unique_ptr<FeedbackClient> client)
    : m_client(std::move(client)), m_model(std::move(model)) {
    auto* dialog = new FeedbackDialog;
    m_window = dialog;
    // From here the dialog owns the controller, which is why show() can create it with a bare new.
    setParent(dialog);
    dialog->setWindowTitle(QStringLiteral("Orvenna Feedback"));
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::CustomizeWindowHint);
    dialog->setModal(false);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    // The form decides the window's size, also when a note appears or goes.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The dialog's callbacks hold this guarded pointer instead of a bare this: with the controller
    // gone, closing is allowed and the other two do nothing.
    QPointer<FeedbackWindowController> self(this);
    m_view = new FeedbackView(*m_model, dialog);
    connect(m_view, &FeedbackView::chooseFileRequested, this, &FeedbackWindowController::chooseFile);
    layout->addWidget(m_view);
    dialog->mayClose = [self] { return !self || !self->m_model->isSending(); };
    dialog->willClose = [self] {
        if (self) self->windowWillClose();
    };
    dialog->escape = [self] {
        if (self) self->m_view->pressEscape();
    };
    connect(m_model.get(), &FeedbackModel::closeRequested, this, [this] {
        if (m_window) m_window->close();
    });
    m_view->titleField()->setFocus();
}

FeedbackWindowController::~FeedbackWindowController() {
    // Clears the pointer only if it still names this controller. When show() replaced the window
    // for another audience, the old one is destroyed after the new one was stored, and must leave
    // it in place.
    if (currentFeedbackController() == this) currentFeedbackController() = nullptr;
    // The model goes before the client, so no answer arrives at a model that is gone.
    m_model.reset();
    m_client.reset();
}

void FeedbackWindowController::chooseFile() {
    if (!m_window) return;
    QPointer<FeedbackWindowController> self(this);
    const auto chosen = [self](const QString& path) {
        if (self && !path.isEmpty()) self->attachFile(path);
    };
    if (const Environment& environment = feedbackWindowEnvironment(); environment.chooseFile) {
        environment.chooseFile(m_window, chosen);
        return;
    }
    // The desktop's own chooser (native or through the portal) wherever the platform offers one.
    auto* dialog = new QFileDialog(m_window, QStringLiteral("Attach a File"));
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("Attach"));
    // Each extension goes in twice, abc as *.abc and *.ABC, for file systems and choosers that
    // tell case apart. Sorting gives the filter text a fixed order.
    QStringList patterns;
    QStringList extensions = FeedbackAttachment::allowedExtensions().values();
    extensions.sort();
    for (const QString& extension : std::as_const(extensions))
        patterns << QStringLiteral("*.") + extension << QStringLiteral("*.") + extension.toUpper();
    dialog->setNameFilter(
        QStringLiteral("Pictures, documents, movies and archives (%1)").arg(patterns.join(u' ')));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    FileChooser::dress(*dialog, m_window);
    connect(dialog, &QFileDialog::fileSelected, this, chosen);
    // open() returns at once. The path arrives later through fileSelected, and the dialog deletes
    // itself when it closes.
    dialog->open();
}

// Every failure sets a problem and returns without touching an attachment made earlier; only a
// file that passes all checks replaces it and clears the problem.
void FeedbackWindowController::attachFile(const QString& path) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (!info.exists() || !info.isFile()) {
        m_model->setProblem(couldNotRead(path));
        return;
    }
    // The size first: a file that is too big is never read.
    if (const auto problem = FeedbackAttachment::validationProblem(name, info.size())) {
        m_model->setProblem(*problem);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_model->setProblem(couldNotRead(path));
        return;
    }
    // One byte more than allowed tells a file that grew since it was measured.
    const QByteArray data = file.read(FeedbackAttachment::maximumSize + 1);
    if (file.error() != QFileDevice::NoError) {
        m_model->setProblem(couldNotRead(path));
        return;
    }
    // Checks the bytes really read, where the first check had only the name and the measured size.
    if (const auto problem = FeedbackAttachment::validationProblem(name, data)) {
        m_model->setProblem(*problem);
        return;
    }
    m_model->setAttachment(FeedbackAttachment{name, data});
    m_model->setProblem(std::nullopt);
}

void FeedbackWindowController::windowWillClose() {
    m_model->saveDrafts();
    // A controller that is no longer the current one has already been released, so a repeated
    // close saves the drafts and stops here.
    if (currentFeedbackController() != this) return;
    // Released once the close has returned.
    currentFeedbackController() = nullptr;
    m_window->deleteLater();
}

}  // namespace orv
