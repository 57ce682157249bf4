// The feedback form's model: when it may send, the drafts it keeps, one send from the fields to the
// sent state or a problem, the identifier a retry keeps, and the rules for files and log excerpts.
#include <gtest/gtest.h>

#include "app/Models/Feedback/FeedbackEnvironment.h"
#include "app/Models/Feedback/FeedbackLogs.h"
#include "app/Models/Feedback/FeedbackModel.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"
#include "utils/UserDefaults.h"

namespace {

using orv::FeedbackAttachment;
using orv::FeedbackError;
using orv::FeedbackModel;
using orv::FeedbackSubmission;

// A model over private defaults whose sender records each submission and answers as told.
struct Form {
    // Has to stay declared before the defaults: members are initialised in this order, and the
    // defaults' file path comes from this folder. Destruction runs the other way, so the folder
    // outlives the defaults.
    orvtest::TempDir dir;
    qsw::UserDefaults defaults{dir.file("defaults.json")};
    QList<FeedbackSubmission> sent;
    // The next answer: an issue number, or the error to fail with.
    std::function<int()> answer = [] { return 17; };
    // Read once in make(), so a test must change it before building the model. The answer and the
    // logs are looked up at the time of the send and may change between sends.
    bool serviceSetUp = true;
    QString logs = QStringLiteral("== debugLog.txt ==\nline");

    // Each call builds a new model over the same defaults, which is how the tests close and reopen
    // the form. The model keeps a pointer to the defaults and lambdas that capture this object, so
    // the Form must outlive its models.
    std::unique_ptr<FeedbackModel> make() {
        FeedbackModel::Dependencies dependencies;
        dependencies.defaults = &defaults;
        if (serviceSetUp)
            // Runs on a worker; the test reads `sent` only once the send's answer is back.
            dependencies.send = [this](const FeedbackSubmission& submission) {
                // Recorded before the answer runs, because the answer may throw; failed sends
                // therefore appear in the list as well.
                sent.append(submission);
                return answer();
            };
        dependencies.environment = [] {
            return QList<orv::FeedbackEnvironmentRow>{{QStringLiteral("App"), QStringLiteral("1.0 (1)")}};
        };
        dependencies.readLogs = [this] { return logs; };
        return std::make_unique<FeedbackModel>(FeedbackModel::Reason::menu, orv::BuildAudience::publicRelease,
                                               std::move(dependencies));
    }

    // submit() returns before the answer is there, so this waits until the model stops sending. A
    // fatal assertion leaves just this helper, which is why callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    static void send(FeedbackModel& model) {
        model.submit();
        ASSERT_TRUE(orvtest::waitUntil([&] { return !model.isSending(); }));
    }
};

TEST(FeedbackModelTest, EmailChecks) {
    Form form;
    auto model = form.make();
    // An empty or blank address is fine because the field is optional, and blanks around an
    // address are ignored. Otherwise it needs exactly one @ with text before it, no blank inside,
    // and a domain with a dot that is neither its first nor its last character.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"", false},
        {"   ", false},
        {"ann@example.com", false},
        {"  ann@example.com\t", false},
        {"ann.example.com", true},
        {"ann@@example.com", true},
        {"ann@ex@ample.com", true},
        {"@example.com", true},
        {"ann@example", true},
        {"ann@.example.com", true},
        {"ann@example.com.", true},
        {"ann smith@example.com", true},
    };
    for (const auto& [email, invalid] : cases) {
        model->setEmail(QString::fromUtf8(email));
        EXPECT_EQ(model->emailLooksInvalid(), invalid) << email;
    }
}

TEST(FeedbackModelTest, SendNeedsDetailsAndAGoodEmail) {
    Form form;
    auto model = form.make();
    model->setSummary(QStringLiteral("A title"));
    // Blanks and line breaks alone count as no details, and the summary set above doesn't make up
    // for them.
    model->setDetails(QStringLiteral("  \n \n"));
    EXPECT_FALSE(model->canSend());
    model->setDetails(QStringLiteral("It broke."));
    EXPECT_TRUE(model->canSend());
    // The summary may be empty; the details alone are enough.
    model->setSummary(QString());
    EXPECT_TRUE(model->canSend());
    // The address is optional, but once something is typed there it has to pass the check, or it
    // blocks the send.
    model->setEmail(QStringLiteral("ann@example"));
    EXPECT_FALSE(model->canSend());
    // Nothing happens when the form may not be sent.
    model->submit();
    EXPECT_TRUE(form.sent.isEmpty());
}

TEST(FeedbackModelTest, DraftsAreTrimmedKeptAndRemoved) {
    Form form;
    {
        // The inner scope destroys this model before the next one is built, so what the reopened
        // form shows can come from the stored defaults and nowhere else.
        auto model = form.make();
        model->setSummary(QStringLiteral("  Hello \n"));
        model->setDetails(QStringLiteral("Details"));
        model->setName(QStringLiteral("Ann"));
        model->saveDrafts();
    }
    // Trimming happens on saving: the summary was typed with blanks and a line break around it.
    EXPECT_EQ(form.defaults.string(QStringLiteral("feedbackSummaryDraft")), QStringLiteral("Hello"));
    auto reopened = form.make();
    EXPECT_EQ(reopened->summary(), QStringLiteral("Hello"));
    EXPECT_EQ(reopened->details(), QStringLiteral("Details"));
    // Name and e-mail are stored by a send, not by the drafts.
    EXPECT_EQ(reopened->name(), QString());
    // A summary that is blank after trimming removes its stored draft instead of leaving an empty
    // string. The details draft has its own key, "betaFeedbackDraft", and is not touched by that.
    reopened->setSummary(QStringLiteral(" "));
    reopened->saveDrafts();
    EXPECT_FALSE(form.defaults.string(QStringLiteral("feedbackSummaryDraft")));
    EXPECT_TRUE(form.defaults.string(QStringLiteral("betaFeedbackDraft")));
}

TEST(FeedbackModelTest, ASuccessfulSendTakesTheFieldsAndClearsTheDrafts) {
    Form form;
    // The capture has to exist before the send, whose log line is checked at the end.
    orvtest::LogCapture log;
    auto model = form.make();
    // Each text field gets different blanks around it, so the checks on the submission show that
    // all four are trimmed.
    model->setSummary(QStringLiteral(" Crash "));
    model->setDetails(QStringLiteral("\nIt crashed.\n"));
    model->setName(QStringLiteral("\tAnn "));
    model->setEmail(QStringLiteral(" ann@example.com"));
    model->setAttachment(FeedbackAttachment{QStringLiteral("shot.png"), QByteArray("png")});
    // Storing the drafts first gives the send something to remove; without this the later checks
    // for missing drafts would pass on their own.
    model->saveDrafts();
    ASSERT_NO_FATAL_FAILURE(Form::send(*model));

    // A fatal check, since first() must not be called on an empty list.
    ASSERT_EQ(form.sent.size(), 1);
    const FeedbackSubmission& sent = form.sent.first();
    EXPECT_EQ(sent.title, QStringLiteral("Crash"));
    EXPECT_EQ(sent.message, QStringLiteral("It crashed."));
    EXPECT_EQ(sent.name, QStringLiteral("Ann"));
    EXPECT_EQ(sent.email, QStringLiteral("ann@example.com"));
    // Logs are included unless the user switches them off; this test never touches that setting.
    EXPECT_EQ(sent.logs, form.logs);
    EXPECT_EQ(sent.environment.size(), 1);
    EXPECT_EQ(sent.attachment->filename, QStringLiteral("shot.png"));
    EXPECT_TRUE(model->didSend());
    EXPECT_FALSE(model->problem());
    EXPECT_FALSE(form.defaults.string(QStringLiteral("feedbackSummaryDraft")));
    EXPECT_FALSE(form.defaults.string(QStringLiteral("betaFeedbackDraft")));
    // The name is remembered in its trimmed form.
    EXPECT_EQ(form.defaults.string(QStringLiteral("feedbackName")), QStringLiteral("Ann"));
    // 17 is the issue number that the Form's standard answer returns.
    EXPECT_TRUE(log.text().contains(QStringLiteral("Feedback: sent as issue #17")));

    // Closing after the send stores no draft again; a new form opens empty with name and e-mail.
    model->saveDrafts();
    auto next = form.make();
    EXPECT_EQ(next->details(), QString());
    EXPECT_EQ(next->email(), QStringLiteral("ann@example.com"));
}

TEST(FeedbackModelTest, FailuresBecomeProblemsAndARetryKeepsItsIdentifier) {
    Form form;
    orvtest::LogCapture log;
    auto model = form.make();
    model->setDetails(QStringLiteral("It crashed."));
    // With logs switched off the submission has to carry an empty text, even though the Form's log
    // reader would supply one.
    model->setIncludeLogs(false);
    // The lambdas spell out "-> int" because a body that just throws would be deduced as void and
    // not fit std::function<int()>. The last entry throws something other than a FeedbackError,
    // which must end in a general message and not escape from the worker.
    const std::vector<std::pair<std::function<int()>, const char*>> failures = {
        {[]() -> int { throw FeedbackError(FeedbackError::Kind::rateLimited); },
         "You’ve sent a lot of feedback today. Please try again tomorrow."},
        {[]() -> int { throw FeedbackError(FeedbackError::Kind::rejected); },
         "Your feedback couldn’t be sent. Try sending it without log files."},
        {[]() -> int { throw FeedbackError(FeedbackError::Kind::connection); },
         "Orvenna couldn’t connect. Check your internet connection and try again."},
        {[]() -> int { throw std::runtime_error("anything else"); },
         "Feedback can’t be sent right now. Please try again in a little while."},
    };
    // The same model is used throughout with its fields untouched, so every round after the first
    // is a retry. Each failure has to leave the form ready to send and replace the message of the
    // one before.
    for (const auto& [failure, text] : failures) {
        form.answer = failure;
        ASSERT_NO_FATAL_FAILURE(Form::send(*model));
        EXPECT_EQ(model->problem(), QString::fromUtf8(text));
        EXPECT_FALSE(model->didSend());
    }
    EXPECT_TRUE(log.text().contains(QStringLiteral("Feedback: send failed: service")));
    EXPECT_TRUE(form.sent.last().logs.isEmpty());
    // All four attempts reached the sender. The size is checked fatally because the comparisons
    // below use the first entry.
    ASSERT_EQ(form.sent.size(), 4);
    for (const FeedbackSubmission& submission : form.sent)
        EXPECT_EQ(submission.feedbackID, form.sent[0].feedbackID);

    // Name, e-mail, logs or attachment do not change the identity; one more character of text does.
    model->setName(QStringLiteral("Ann"));
    model->setAttachment(FeedbackAttachment{QStringLiteral("a.txt"), QByteArray("a")});
    // The answer is still the last failure, so this send fails too and the identifier is compared
    // between attempts of a form that has not gone through.
    ASSERT_NO_FATAL_FAILURE(Form::send(*model));
    EXPECT_EQ(form.sent.last().feedbackID, form.sent[0].feedbackID);
    // The text keeps its eleven characters and just the last one differs, so an identifier based
    // on length alone would not pass.
    model->setDetails(QStringLiteral("It crashed!"));
    ASSERT_NO_FATAL_FAILURE(Form::send(*model));
    EXPECT_NE(form.sent.last().feedbackID, form.sent[0].feedbackID);
}

TEST(FeedbackModelTest, WithoutTheServiceSendEndsAtOnceAndKeepsTheForm) {
    Form form;
    // Has to come before make(), which leaves the send function unset in this case.
    form.serviceSetUp = false;
    auto model = form.make();
    model->setDetails(QStringLiteral("It crashed."));
    // No waiting here: with no send function the model must finish inside submit() itself, with
    // the problem already set.
    model->submit();
    EXPECT_FALSE(model->isSending());
    EXPECT_FALSE(model->didSend());
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(model->problem());
    EXPECT_TRUE(model->problem()->startsWith(QStringLiteral("Feedback isn’t set up in this build")));
    // The typed text stays, so nothing the user wrote is lost by the failed attempt.
    EXPECT_EQ(model->details(), QStringLiteral("It crashed."));
}

TEST(FeedbackModelTest, AttachmentRules) {
    const QString tooBig = QStringLiteral("That file is bigger than 10 MB.");
    const QString wrongKind = QStringLiteral(
        "Orvenna can’t attach that kind of file. Try a picture, PDF, text file, movie, or zip.");
    // The extension is compared without regard to case, and the size limit itself is still
    // allowed. Just the last extension counts, so "archive.tar.gz" is judged as gz and refused.
    // The size is tested for zero before the kind: "empty.exe" is reported as empty, not as a
    // wrong kind.
    const std::vector<std::tuple<const char*, qint64, std::optional<QString>>> cases = {
        {"report.PDF", 10, std::nullopt},
        {"clip.mp4", FeedbackAttachment::maximumSize, std::nullopt},
        {"clip.mp4", FeedbackAttachment::maximumSize + 1, tooBig},
        {"notes", 10, wrongKind},
        {"archive.tar.gz", 10, wrongKind},
        {"empty.exe", 0, QStringLiteral("That file is empty.")},
    };
    for (const auto& [name, size, problem] : cases)
        EXPECT_EQ(FeedbackAttachment::validationProblem(QString::fromUtf8(name), size), problem) << name;
    // The overload that takes the content applies the same rule to its length.
    EXPECT_EQ(FeedbackAttachment::validationProblem(QStringLiteral("a.txt"), QByteArray()),
              QStringLiteral("That file is empty."));
}

TEST(FeedbackModelTest, LogExcerptsStartAtAWholeLine) {
    orvtest::TempDir dir;
    QByteArray big;
    for (int i = 0; big.size() < 50000; ++i) big += "line " + QByteArray::number(i) + " of the log\n";
    big.truncate(50000);
    orvtest::writeFile(dir.file("agentLog.txt"), big);
    orvtest::writeFile(dir.file("debugLog.txt"), "short\n");

    const QString excerpt = *orv::FeedbackLogs::tail(dir.file("agentLog.txt"), 30000);
    ASSERT_TRUE(excerpt.startsWith(QStringLiteral("== agentLog.txt ==\nline ")));
    const QString text = excerpt.mid(QStringLiteral("== agentLog.txt ==\n").size());
    // The limit applies to the log text; the header line with the file name is not counted.
    EXPECT_LE(text.size(), 30000);
    EXPECT_TRUE(big.endsWith(text.toUtf8()));
    // The text must follow directly on a line break. The slice reaches one byte further back than
    // the limit, so the break would also be found if the cut fell exactly on the start of a line.
    EXPECT_TRUE(big.mid(big.size() - 30000 - 1).contains("\n" + text.toUtf8()));

    // Neither "missing.txt" nor "empty" was written, and both are skipped without leaving a header
    // behind.
    EXPECT_EQ(
        orv::FeedbackLogs::collect({dir.file("missing.txt"), dir.file("debugLog.txt"), dir.file("empty")}),
        QStringLiteral("== debugLog.txt ==\nshort\n"));
    EXPECT_EQ(orv::FeedbackLogs::collect({dir.file("missing.txt")}), QString());
}

TEST(FeedbackModelTest, EnvironmentRows) {
    // Fields not set here show what the rows say by default, such as "Appearance: Light" and "AI:
    // None installed".
    orv::FeedbackEnvironment facts;
    facts.appVersion = QStringLiteral("1.0 (7)");
    facts.osVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm), kernel 6.1.0");
    facts.hardwareModel = QStringLiteral("LENOVO 20XW");
    facts.architecture = QStringLiteral("x86_64");
    facts.processorCount = 8;
    // The ULL suffix keeps the product in 64 bits; 17179869184 would not fit in 32. The row
    // divides it back to 16 GB.
    facts.memoryBytes = 16ULL * 1024 * 1024 * 1024;
    facts.language = QStringLiteral("en-GB");
    facts.region = QStringLiteral("GB");
    facts.appCount = 3;
    facts.demoAppCount = 1;
    facts.accountCount = 2;
    facts.agent = QStringLiteral("Connecting");
    facts.viewingApp = QStringLiteral("app-1a2b");
    QStringList lines;
    // Joining label and value into one list checks wording, order and number of rows in a single
    // comparison.
    for (const auto& row : facts.rows()) lines << row.label + QStringLiteral(": ") + row.value;
    EXPECT_EQ(lines, QStringList({
                         QStringLiteral("App: 1.0 (7) · Release · Public"),
                         QStringLiteral("Linux: Debian GNU/Linux 12 (bookworm), kernel 6.1.0"),
                         QStringLiteral("Computer: LENOVO 20XW · x86_64 · 8 cores · 16 GB"),
                         QStringLiteral("Language: en-GB · region GB"),
                         QStringLiteral("Appearance: Light"),
                         QStringLiteral("Accounts: 2"),
                         QStringLiteral("Apps: 3 (1 demo)"),
                         QStringLiteral("AI: None installed"),
                         QStringLiteral("Background agent: Connecting"),
                         QStringLiteral("Viewing: `app-1a2b`"),
                     }));
    facts.demoAppCount = 0;
    facts.appCount = 2;
    // Index 6 is the Apps row. Without demo apps the part in brackets disappears.
    EXPECT_EQ(facts.rows()[6].value, QStringLiteral("2"));

    orvtest::TempDir dmi;
    // The folder is a parameter, so the test can stand in for the system's hardware files. With
    // neither file present the answer is "unknown"; with both, their texts are stripped of the
    // line break and joined by a blank.
    EXPECT_EQ(orv::FeedbackEnvironment::readHardwareModel(dmi.path()), QStringLiteral("unknown"));
    orvtest::writeFile(dmi.file("sys_vendor"), "Framework\n");
    orvtest::writeFile(dmi.file("product_name"), "Laptop 13\n");
    EXPECT_EQ(orv::FeedbackEnvironment::readHardwareModel(dmi.path()), QStringLiteral("Framework Laptop 13"));
}

}  // namespace
