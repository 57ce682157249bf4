#pragma once
// The four help pages: how data is collected and kept, where crash numbers went, how periodic
// reports are made, and how insights work. Each page is a Markdown text held by the program (a
// resource "/help/<resourceName>.md"); each has its own window, titled as here.
#include <QString>
#include <array>
#include <optional>

#include "Model/Insights/Insight.h"

namespace orv {

enum class HelpTopic { dataTiming, crashData, reportsTiming, insights };

inline constexpr std::array<HelpTopic, 4> allHelpTopics = {HelpTopic::dataTiming, HelpTopic::crashData,
                                                           HelpTopic::reportsTiming, HelpTopic::insights};

// The window title ("Where is my crash data?").
QString helpTopicTitle(HelpTopic topic);
// The page's resource name without extension ("data-timing").
QString helpTopicResourceName(HelpTopic topic);
// The page behind a help card ("Read More"), by the card's row (HelpCard); nothing for another kind.
std::optional<HelpTopic> helpTopic(Insight::Kind helpCardKind);

}  // namespace orv
