#pragma once
// The traffic-source helpers of the tap-through detector, which the impressions-drop detector shares:
// source keys folded to one form, and the name a source is shown with. Pure; any thread.
#include <QString>
#include <map>

namespace orv {

class TapThroughDetector {
public:
    // Source -> value, the keys trimmed and lower-cased; values of keys that become equal are summed.
    static std::map<QString, double> normalizedSources(const std::map<QString, double>& sources);
    // The display name of a normalised source key: "Search", "Browse", "App referrer", "Web referrer",
    // "Unknown-source traffic" for the empty key, any other key with its words capitalised.
    static QString sourceName(const QString& normalizedKey);
};

}  // namespace orv
