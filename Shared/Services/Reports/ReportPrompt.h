#pragma once
// The text around a report's AI run: the prompt sent to the AI tool (how to write, what the
// product's figures mean, this report's period, the digest, and the exact output format with its
// chart requests), and the reading of the answer into the one-line summary for the report card and
// the Markdown body from the level-1 title on.
//
// Pure; any thread.
#include <QString>
#include <optional>

#include "Catalog/ReportPeriod.h"

namespace orv {

class ReportPrompt {
public:
    ReportPrompt() = delete;

    struct Answer {
        QString summary;
        QString body;
        bool operator==(const Answer&) const = default;
    };

    // `hasTools`: the run has the read-only MCP server attached.
    static QString prompt(const QString& appName, const ReportPeriod& period, const QString& digest,
                          bool hasTools);
    // Nothing when the answer has no "# " title line, no summary line above it, or a summary that is
    // empty once its emphasis and quotes are stripped or that begins with "#".
    static std::optional<Answer> parseAnswer(const QString& answer);
};

}  // namespace orv
