/*
 * Turns a failed check into either a diagnostic and an abort or a log entry and a normal return.
 * The choice sits in one atomic shared by all threads, filled in by the first question or by
 * setChecksAreFatal().
 */
#include "utils/Check.h"

#include <atomic>
#include <cstdlib>

#include "utils/Logger.h"

namespace qsw {

namespace {

std::atomic<int>& fatalState() {
    // -1: not decided yet; 0: log and go on; 1: abort.
    static std::atomic<int> state{-1};
    return state;
}

}  // namespace

bool checksAreFatal() {
    int state = fatalState().load();
    if (state < 0) {
        state = qEnvironmentVariableIsSet("ORV_TESTING") ? 1 : 0;
        int undecided = -1;
        // Stores the answer only while the state is still -1, so a setChecksAreFatal() that lands
        // in between is kept; the reload picks up whichever value won.
        fatalState().compare_exchange_strong(undecided, state);
        state = fatalState().load();
    }
    return state == 1;
}

void setChecksAreFatal(bool fatal) {
    fatalState().store(fatal ? 1 : 0);
}

void checkFailed(const char* condition, const char* file, int line) {
    const QString message = QStringLiteral("Check failed: %1 (%2:%3)")
                                .arg(QString::fromUtf8(condition), QString::fromUtf8(file))
                                .arg(line);
    if (checksAreFatal()) {
        Logger::writeDiagnostic(message);
        std::abort();
    }
    Logger::log(message, QString::fromUtf8(file), line, QString(), {Logger::Options::noFileInfo});
}

}  // namespace qsw
