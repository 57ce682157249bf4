#pragma once
// Which downloads a download detector counts: total (first-time downloads plus redownloads) or
// first-time downloads alone, as the sales reports give them.

namespace orv {

enum class DownloadBasis { total, firstTime };

}  // namespace orv
