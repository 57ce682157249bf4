// Built only by the layering test: a record-layer file that names a service header. The model
// layer's include root holds no Services folder, so this must not compile.
#include "Services/Storage/DataStore.h"
