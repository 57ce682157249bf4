// Built only by the layering test: a view-model file that names a widget header. The view models
// link no GUI module, so this must not compile.
#include <QWidget>
