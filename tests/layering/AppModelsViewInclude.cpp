// Built only by the layering test: a view-model file that names a view of the layer above. The view
// models' include root holds app/Models only, so this must not compile.
#include "app/Views/Common/ColorRoles.h"
