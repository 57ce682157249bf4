#pragma once
// The sales import's report source for one account: App Store Connect's daily sales report request
// (ASCServerInterface::salesReport) with the client's retries. The client is owned here; calls block
// and run on the sales worker, one at a time. A cancel of the token given at construction ends a
// wait or a transfer with qsw::TransportError (cancelled).
#include <memory>

#include "Services/ASC/ASCServerInterface.h"
#include "Services/SalesReports/SalesReportSource.h"
#include "utils/CancelToken.h"

namespace orv {

class ASCSalesReportSource : public SalesReportSource {
public:
    ASCSalesReportSource(std::unique_ptr<ASCServerInterface> client, qsw::CancelToken cancel);

    ASCServerInterface& client() { return *m_client; }
    Result fetch(SalesReportKind kind, const QString& day, const QString& vendorNumber) override;

private:
    std::unique_ptr<ASCServerInterface> m_client;
    qsw::CancelToken m_cancel;
};

}  // namespace orv
