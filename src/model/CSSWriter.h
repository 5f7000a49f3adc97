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

// generate(), with where each block that can be written again alone stands
// in it. Main thread only: the text of rules unchanged since the last call
// for the same file is copied from the text that call wrote (the last two
// files are remembered, so edits going back and forth between two files
// keep copying). file only tells whose rulesets these are.
BlockwiseText generateBlockwise(const CSSFile *file, const CSSRulesetList &rulesets, const QStringList &header,
                                const QStringList &trailer, qsizetype sizeHint);
// The same of rules no file holds yet, on any thread: nothing is copied.
BlockwiseText generateBlockwise(const CSSRulesetList &rulesets, const QStringList &header, const QStringList &trailer,
                                qsizetype sizeHint);

// The end of the text generateBlockwise() writes, from the block that starts
// with the ruleset at index, when that block stands outside any @media block
// (level 0): that block, the rest and the trailer comments, with the blocks
// written in it (offsets into that text). What the writer writes before
// that block depends on no rule after the one at index, so the text before
// it followed by this is the whole text. Nothing is copied from an earlier
// generation: for a short end of the text.
BlockwiseText generateTail(const CSSRulesetList &rulesets, qsizetype index, const QStringList &trailer,
                           qsizetype sizeHint);

// The text of block (as generateBlockwise() told it) as the writer writes it
// now from rulesets followed by the trailer comments, or nothing when they
// no longer hold the same rules there.
std::optional<QString> generateBlock(const CSSRulesetList &rulesets, const WrittenBlock &block,
                                     const QStringList &trailer);

} // namespace velorin::model::CSSWriter
