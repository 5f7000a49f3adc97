#pragma once

// What the parts of CSSFile's implementation share: the writer's text kept
// in pieces, and the queue of deferred steps. Included by CSSFile's own
// source files only.

#include "CSSFile.h"
#include "ShiftedIndex.h"
#include "TextAgreement.h"
#include "WrittenPieces.h"
#include "platform/CopyAhead.h"
#include "platform/MainQueue.h"

#include <QHash>
#include <QStringList>

#include <vector>

namespace velorin::model {

// The writer's text of the file, cut into pieces: the text before the first
// block that can be written again alone (see WrittenBlock), that block, the
// text up to the next one, and so on; block b is piece 2b + 1. After an edit
// of declarations or comments only the blocks of the rulesets written since
// (told by the model's log of ruleset writes) are written again; anything
// else that could change the text (the outline of the model, which decides
// where blocks begin and end and what stands between them; the comments
// around the rules; the line ends; a ruleset written outside every block; a
// log that lost track) writes it all again, unless the outline changed in a
// short stretch: then the text is written again from the last block before
// the first ruleset that changed to the first block after the last change
// that stands as it was, or to the end (see rewriteStretch()).
struct CSSFile::Written
{
    bool made = false;
    WrittenPieces lf;   // as the writer writes it
    WrittenPieces disk; // with CR LF line ends, for a file written so
    LineEnds lineEnds = LineEnds::Lf;
    std::vector<WrittenBlock> blocks;
    std::vector<ItemId> blockFirstIds;
    ShiftedIndex blockOfRuleset;    // -1: written between blocks
    std::vector<ItemId> rulesetIds; // of the rulesets written, in order
    quint64 outline = 0;
    quint64 logPosition = 0;
    quint64 offMainThreadWrites = 0;
    QStringList header;
    QStringList trailer;
    // How the text stands against originalContent and against the writer's
    // text of the file as read.
    TextAgreement original;
    TextAgreement asRead;
    // And against the text a background save is writing.
    TextAgreement saving;
    // Where editValue() last found a value in the text, while the pieces
    // have not changed since (lf.changes()).
    struct FoundValue
    {
        ItemId rulesetId;
        ItemId propertyId;
        qsizetype piece = 0;
        qsizetype offset = 0;
        qsizetype length = 0;
        quint64 changes = 0;
    };
    std::optional<FoundValue> foundValue;
    // The copies editValue() would make of a long value and of its block,
    // made ahead (copyAheadForValueEdit()).
    platform::CopyAhead blockCopyAhead;
    platform::CopyAhead valueCopyAhead;

    const WrittenPieces &text() const { return lineEnds == LineEnds::CrLf ? disk : lf; }
};

template<typename Function>
quint64 CSSFile::queueStep(Function &&fn)
{
    m_queuedSteps.append(std::function<void()>(std::forward<Function>(fn)));
    platform::postToMain(this, [this] { runNextQueuedStep(); });
    return ++m_lastQueuedStep;
}

} // namespace velorin::model
