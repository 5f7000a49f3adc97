#pragma once

// The model back to stylesheet text. What it writes reads back as the same
// rules (selectors, media conditions, enclosing at-rules, declarations and
// comments, in order), whatever a user typed into them: text that would end
// a construct early is escaped, and what the end of a file cut off is
// closed. Rules nested in a parent that reads back the same are written
// inside its block. CSSFile's generate functions are the usual way in.

#include "CSSRuleset.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace velorin::model {
class CSSFile;
}

namespace velorin::model::CSSWriter {

// A block the writer wrote outside any rule (a rule with the rules written
// nested in it, at the top level or in an @media block), which it can write
// again on its own.
struct WrittenBlock
{
    qsizetype offset = 0; // UTF-16 units into the text
    qsizetype length = 0;
    qsizetype firstRuleset = 0; // index into the rulesets written
    qsizetype rulesetCount = 0;
    int level = 0;
    bool takeChildren = false;
};

struct BlockwiseText
{
    QString text;                     // what generate() writes
    std::vector<WrittenBlock> blocks; // in order
};

// The text of rulesets, with header comments before them and trailer
// comments after them. sizeHint: about the size of the text (the size it
// was read from), to reserve room once; buffer: an allocation to write
// into when it is large enough and not shared.
QString generate(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                 qsizetype sizeHint, QString buffer = QString());

// Comments as generate() writes them before a block: each on a line of its
// own, a comment the end of its file cut off closed, no line break after
// the last.
QString commentsBeforeBlock(const QStringList &comments);

// generate(), with where each block that can be written again alone stands
// in it. Main thread only: the text of rules unchanged since the last call
// for the same file is copied from the text that call wrote (the last two
// files are remembered, so edits going back and forth between two files
// keep copying). file only tells whose rulesets these are.
BlockwiseText generateBlockwise(const CSSFile *file, const CSSRulesetList &rulesets, const QStringList &header,
                                const QStringList &trailer, qsizetype sizeHint);
// Lets go of what generateBlockwise() keeps of file's last generation (its
// text among it), for a file that no longer holds that text.
void forgetGeneration(const CSSFile *file);
// The same of rules no file holds yet, on any thread: nothing is copied.
BlockwiseText generateBlockwise(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                                qsizetype sizeHint);

// How a stretch of the text written again goes on where the walk begins a
// part of the text (see generateStretch()).
enum class StretchStep { GoOn, EndHere, GiveUp };

struct WrittenStretch
{
    BlockwiseText written;
    // The ruleset the stretch ends before, with the blank line that comes
    // before it written; the number of rulesets when it runs to the end.
    qsizetype end = 0;
};

// A stretch of the text generateBlockwise() writes, from the block that
// starts with the ruleset at index, when that block stands outside any
// @media block (level 0): that block and what follows, with the blocks
// written in it (offsets into that text). What the writer writes before
// that block depends on no rule after the one at index, so the text before
// it followed by this is the text up to where this ends.
//
// Each later ruleset the walk begins a part of the text with is offered to
// step(its index, units written so far): EndHere ends the stretch before
// it, GiveUp gives nothing. Run to the end, the stretch ends with the
// trailer comments and the last line break. Nothing is copied from an
// earlier generation: for a short stretch of the text.
std::optional<WrittenStretch> generateStretch(const CSSRulesetList &rulesets, qsizetype index,
                                              const QStringList &trailer, qsizetype sizeHint,
                                              const std::function<StretchStep(qsizetype, qsizetype)> &step);

// The text of block (as generateBlockwise() told it) as the writer writes it
// now from rulesets followed by the trailer comments, or nothing when they
// no longer hold the same rules there.
std::optional<QString> generateBlock(const CSSRulesetList &rulesets, const WrittenBlock &block,
                                     const QStringList &trailer);

} // namespace velorin::model::CSSWriter
