// The feedback form's edges on its own, in a dialog as the window shows it: a long attachment name
// keeps its extension, the sending line follows "Include log files", Return presses Done once sent,
// and Escape does nothing while a send runs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>

#include "app/Models/Feedback/FeedbackModel.h"
#include "app/Views/Feedback/FeedbackView.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::FeedbackModel;

// Holds a send open for as long as a test wants. The model's send waits on a promise in Answer,
// the test sees it begin through `started` and ends it with give().
class FeedbackViewEdges : public ::testing::Test {
protected:
    FeedbackViewEdges() {
        FeedbackModel::Dependencies dependencies;
        dependencies.defaults = &defaults;
        // Blocks its worker until the test answers.
        dependencies.send = [answer = answer](const orv::FeedbackSubmission&) {
            // Set before the wait, so a test can tell that the send has begun. A promise hands out
            // its future only once, so each test can send once.
            answer->started = true;
            return answer->value.get_future().get();
        };
        model = std::make_unique<FeedbackModel>(FeedbackModel::Reason::menu,
                                                orv::BuildAudience::publicRelease, dependencies);
        // The view keeps using the model, and the dialog owns the view. The dialog is declared
        // after the model, so it and the view are destroyed first.
        view = new orv::FeedbackView(*model, &dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        dialog.show();
        // The tests press Send with no further input, so the details are filled in here.
        model->setDetails(QStringLiteral("It crashed."));
    }
    // A test may end with its send still waiting, as the Escape test does. Answering releases the
    // worker, and draining the events lets the result arrive while model and view still exist. If
    // the test has already answered, this give does nothing.
    ~FeedbackViewEdges() override {
        answer->give(1);
        orvtest::drainEvents();
    }

    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("defaults.json")};
    // The send's answer, given once by the test (or by the fixture's end).
    struct Answer {
        std::promise<int> value;
        // Atomic because the worker writes it while the test's thread reads it.
        std::atomic<bool> started = false;
        std::once_flag given;
        void give(int number) {
            // A second set_value on a promise throws, so only the first answer counts.
            std::call_once(given, [&] { value.set_value(number); });
        }
    };
    // Shared with the send function, so a worker that is still returning keeps the promise alive.
    std::shared_ptr<Answer> answer = std::make_shared<Answer>();
    std::unique_ptr<FeedbackModel> model;
    QDialog dialog;
    orv::FeedbackView* view = nullptr;
};

TEST_F(FeedbackViewEdges, ALongAttachmentNameIsCutInItsMiddle) {
    const QString name = QStringLiteral(
        "A very long screenshot name from the release candidate review meeting of "
        "the spring build.png");
    model->setAttachment(orv::FeedbackAttachment{name, QByteArray("png")});
    orvtest::drainEvents();
    const QString shown = view->attachmentNameShown();
    EXPECT_EQ(view->attachmentNameText(), name);
    // The whole name is still held as text; only what is drawn is shorter, with an ellipsis
    // (U+2026) between its start and its extension.
    EXPECT_LT(shown.size(), name.size());
    EXPECT_TRUE(shown.contains(QChar(0x2026)));
    EXPECT_TRUE(shown.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(shown.startsWith(QStringLiteral("A very")));
}

TEST_F(FeedbackViewEdges, SendingWithoutLogsSaysSendingAndEscapeWaits) {
    view->includeLogsBox()->click();
    // Also proves that the box was ticked before the click, since one click has turned it off.
    ASSERT_FALSE(model->includeLogs());
    bool cancelled = false;
    QObject::connect(view->cancelButton(), &QPushButton::clicked, [&] { cancelled = true; });
    view->sendButton()->click();
    ASSERT_TRUE(model->isSending());
    EXPECT_EQ(view->sendingText(), QStringLiteral("Sending…"));

    view->pressEscape();
    // Checks both effects Escape could have: pressing Cancel and stopping the send.
    EXPECT_FALSE(cancelled);
    EXPECT_TRUE(model->isSending());
}

TEST_F(FeedbackViewEdges, OnceSentReturnPressesDone) {
    bool done = false;
    QObject::connect(view->doneButton(), &QPushButton::clicked, [&] { done = true; });
    view->sendButton()->click();
    // Waits until the worker is really inside the send, so the answer ends a running send.
    ASSERT_TRUE(orvtest::waitUntil([&] { return answer->started.load(); }));
    answer->give(42);
    ASSERT_TRUE(orvtest::waitUntil([&] { return model->didSend(); }));
    ASSERT_TRUE(view->doneButton()->isVisible());
    // Sent to the dialog and not to the button, so Done has to be reached through the dialog's own
    // handling of Return.
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_TRUE(done);
}

}  // namespace
