// A chat answer split into what the user reads and its blocks, as it streams in. Any text is split,
// the same each time; the visible part is never longer than the answer; a proposal or a question
// comes only from an answer naming its block; a question has a question and two to four options
// with distinct labels; and the answer cut short anywhere (as it streams) splits too.
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "app/Models/AI/AIChatReply.h"

namespace {

using namespace orv;

void check(const QString& answer) {
    const AIChatReply reply = AIChatReply::parse(answer);
    FUZZ_CHECK(AIChatReply::parse(answer) == reply);
    FUZZ_CHECK(reply.visible.size() <= answer.size());
    if (!answer.contains(QLatin1String(AIChatReply::listingTag), Qt::CaseInsensitive))
        FUZZ_CHECK(std::holds_alternative<ListingFixProposal::None>(reply.listingFix));
    if (const auto* proposal = std::get_if<ListingFixProposal>(&reply.listingFix))
        FUZZ_CHECK(!proposal->items.isEmpty());
    if (!reply.question) return;
    FUZZ_CHECK(answer.contains(QLatin1String(AIChatReply::questionTag), Qt::CaseInsensitive));
    FUZZ_CHECK(!reply.question->question.isEmpty());
    FUZZ_CHECK(reply.question->options.size() >= 2 && reply.question->options.size() <= 4);
    QSet<QString> labels;
    for (const AIChatQuestion::Option& option : reply.question->options) {
        FUZZ_CHECK(!option.label.isEmpty());
        labels.insert(option.label);
    }
    FUZZ_CHECK(labels.size() == reply.question->options.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    check(answer);
    // Streamed: the answer as it stood at a few cut points.
    for (const qsizetype cut : {answer.size() / 3, answer.size() / 2, answer.size() - 1})
        if (cut > 0 && cut < answer.size()) check(answer.left(cut));
    return 0;
}
