#pragma once
// The App Store knowledge every AI prompt about a listing carries: how App Store Connect's analytics
// and App Store optimisation work, what Orvenna can and cannot observe, and how to keep a finding
// apart from a guess. One fixed text, compiled in from resources/prompts/app-store-knowledge.txt.
//
// Read once, on first use; safe on any thread.
#include <QString>

namespace orv {

class AppStoreKnowledge {
public:
    AppStoreKnowledge() = delete;

    // The whole text, ending with an empty line.
    static const QString& text();
    // The knowledge block of report prompts: what Orvenna's own figures mean (from
    // resources/prompts/analytics-core.txt), then text(). Ends with an empty line.
    static const QString& reportText();
};

}  // namespace orv
