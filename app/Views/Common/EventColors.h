#pragma once
// The one colour table of timeline event types, used by chart rules and tags, tooltips, the timeline
// table's event lines and tags, and the events editor: version blue, metadata purple, campaign orange,
// price change teal, App Store feature pink, blog indigo, other grey.
#include <QColor>

#include "Model/Metrics/AppEvent.h"
#include "app/Views/Common/ColorRoles.h"

namespace orv {

ColorRole eventTypeColorRole(EventType type);
QColor eventTypeColor(EventType type, Appearance appearance);

}  // namespace orv
