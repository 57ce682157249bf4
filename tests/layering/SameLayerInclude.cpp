// Built only by the layering test: the control case, a record-layer file naming headers of its own
// layer and the layers below, which must compile.
#include "Catalog/ReportSpec.h"
#include "Model/Metrics/DailyMetrics.h"
#include "platform/JsonCoding.h"
#include "utils/Logger.h"
