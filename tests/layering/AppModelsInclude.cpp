// Built only by the layering test: the control case, a view-model file naming headers of its own
// folder and of the shared layers below, which must compile.
#include "Services/Storage/DataStore.h"
#include "app/Models/Common/Appearance.h"
#include "utils/UserDefaults.h"
