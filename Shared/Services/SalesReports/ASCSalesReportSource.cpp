/*
 * Adapts the App Store Connect client to the import's source interface by turning each download
 * outcome into the matching result type.
 */
#include "Services/SalesReports/ASCSalesReportSource.h"

namespace orv {

ASCSalesReportSource::ASCSalesReportSource(std::unique_ptr<ASCServerInterface> client,
                                           qsw::CancelToken cancel)
    : m_client(std::move(client)), m_cancel(std::move(cancel)) {}

SalesReportSource::Result ASCSalesReportSource::fetch(SalesReportKind kind, const QString& day,
                                                      const QString& vendorNumber) {
    // Whatever the client throws, a cancel included, passes straight through to the caller.
    SalesReportDownload download = m_client->salesReport(vendorNumber, kind, day, m_cancel);
    switch (download.outcome) {
        case SalesReportDownload::Outcome::report:
            return Report{std::move(download.gzip)};
        case SalesReportDownload::Outcome::notFound:
            return NotFound{};
        case SalesReportDownload::Outcome::gone:
            return Gone{};
    }
    // Reached only when the outcome is none of the cases above; it then counts as not found.
    return NotFound{};
}

}  // namespace orv
