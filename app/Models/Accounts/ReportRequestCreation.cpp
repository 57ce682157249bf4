/*
 * Sends one blocking creation call for each missing kind of each item and gathers the outcome in a
 * single Result. Exceptions steer the loop: some are noted against the app and the loop continues,
 * others return at once. An early return hands back the same Result, so requested and problems
 * still count when keyProblem is set.
 */
#include "app/Models/Accounts/ReportRequestCreation.h"

#include "Model/ASC/ASCAccessType.h"
#include "Services/ASC/ASCErrorText.h"
#include "Services/ASC/ASCServerInterface.h"
#include "Services/ASC/ASCTokenSignerError.h"
#include "app/Models/Accounts/ASCKeyFile.h"
#include "utils/HTTPError.h"
#include "utils/TransportError.h"

namespace orv {

QString ReportRequestCreation::stoppedDailyReportsText() {
    return QStringLiteral("Apple wouldn’t restart this app’s stopped daily reports.");
}

QString ReportRequestCreation::noAdminRoleText() {
    return QStringLiteral("That key doesn’t have the Admin role. Choose a key with the Admin role.");
}

QString ReportRequestCreation::invalidKeyIDText() {
    return QStringLiteral(
        "That key ID isn’t valid. It’s the 10 letters and digits shown next to the key in App Store "
        "Connect.");
}

QString ReportRequestCreation::keyNotAcceptedText() {
    return QStringLiteral("Apple didn’t accept that key. Make sure it’s from the same team as this account.");
}

ReportRequestCreation::Result ReportRequestCreation::requestReports(const QList<Item>& items,
                                                                    ASCServerInterface& interface,
                                                                    const qsw::CancelToken& cancel) {
    Result result;
    for (const Item& item : items) {
        // Named members, not a structured binding: clang before 16 cannot take one into a lambda.
        const QString& appID = item.first;
        const ReportActivationNeed& need = item.second;
        QList<ASCAccessType> types;
        if (need.dailyReports) types.append(ASCAccessType::ongoing);
        if (need.pastData) types.append(ASCAccessType::oneTimeSnapshot);
        for (const ASCAccessType type : types) {
            // Sets only the flag of the current type. The map entry appears on first use with both
            // flags false, so an app for which nothing was marked has no entry.
            const auto mark = [&] {
                ReportActivationNeed& done = result.requested[appID];
                (type == ASCAccessType::ongoing ? done.dailyReports : done.pastData) = true;
            };
            try {
                interface.createReportRequest(appID, type, cancel);
                mark();
            } catch (const qsw::TransportError& error) {
                // Tested before the insert below, so a cancelled run does not leave a failure text
                // on the app it was working on.
                if (error.isCancelled()) return result;
                // insert replaces an earlier text: when both kinds fail for one app, the
                // snapshot's message remains. A snapshot that succeeds does not remove the ongoing
                // request's message.
                result.problems.insert(appID, ASCErrorText::message(error));
            } catch (const ASCTokenSignerError& error) {
                result.keyProblem = error.kind() == ASCTokenSignerError::Kind::invalidPrivateKey
                                        ? ASCKeyFile::notAKeyText()
                                        : invalidKeyIDText();
                return result;
            } catch (const std::exception& error) {
                const std::optional<int> status = qsw::httpStatusCode(error);
                // An error without an HTTP status equals neither 409 nor 401 and falls through to
                // the later branches. A conflict on a snapshot counts as requested, but on an
                // ongoing request it is a problem, because the need was derived from there being
                // no live one.
                if (status == 409) {
                    if (type == ASCAccessType::ongoing)
                        result.problems.insert(appID, stoppedDailyReportsText());
                    else
                        mark();
                } else if (ASCErrorText::deniedAccess(error) == ASCKeyAccess::reportRequests) {
                    result.keyProblem = noAdminRoleText();
                    return result;
                } else if (status == 401) {
                    result.keyProblem = keyNotAcceptedText();
                    return result;
                } else {
                    result.problems.insert(appID, ASCErrorText::message(error));
                }
            }
        }
    }
    return result;
}

}  // namespace orv
