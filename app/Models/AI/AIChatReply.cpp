/*
 * Takes an answer apart in two passes, each working on text the one before has left, so the order
 * of the passes decides what the user sees.
 */
#include "app/Models/AI/AIChatReply.h"

#include "Services/AI/AIOneShot.h"

namespace orv {

AIChatReply AIChatReply::parse(const QString& answer) {
    AIChatReply reply;
    const AIOneShot::FencedBlock listing =
        AIOneShot::extractFencedBlock(QString::fromLatin1(listingTag), answer);
    if (listing.block) {
        if (auto proposal = ListingFixProposal::parse(*listing.block))
            reply.listingFix = *proposal;
        else
            reply.listingFix = ListingFixProposal::Unreadable{};
    }
    const AIOneShot::FencedBlock question =
        AIOneShot::extractFencedBlock(QString::fromLatin1(questionTag), listing.remaining);
    reply.visible = question.remaining;
    // The block has left the visible text by now, whatever parse makes of it.
    if (question.block) reply.question = AIChatQuestion::parse(*question.block);
    return reply;
}

}  // namespace orv
