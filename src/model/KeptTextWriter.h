#pragma once

// Writing text kept as written (a raw block, or a rule kept in a body) so
// that it reads back as it was read, closed where the end of its file cut
// it off.

#include "CSSTokenizer.h"

#include <QString>
#include <QStringView>

namespace velorin::model::CSSWriter::detail {

class TextBuffer;

// Where text kept as written stands, which decides where its prelude
// ends when read back. At the top level or directly in an @media block (a
// raw block) the first "{" opens the block, whatever groups the prelude
// leaves open. In a rule's body (a rule kept as written) groups protect
// braces, as everywhere in a body: a "{" inside a parenthesis or bracket
// is text up to its matching "}", and the block opens at the first "{"
// outside groups.
enum class KeptTextPlace { TopLevel, RuleBody };

// Text kept as written: a raw block, or a rule kept in a body. A CSS
// reader reads a "}" inside an open parenthesis or bracket as part of
// the group, which then swallows all that follows: each "}" first
// closes the groups opened since its block's "{" (complete text has
// none). At the top level the groups of a prelude close before its block
// (read back, the block ends at the brace that closes it, and closers
// written after that would stand apart). In a body the block opens only
// once the prelude's groups are closed, so a brace inside one stays as it
// stands: a closer put before it would end the prelude there when read
// back. A brace inside a group of a body is text up to its matching brace,
// groups in it included, and is copied as it stands. Text cut off by the
// end of its file is closed here, groups and blocks innermost first.
struct KeptTextEnd
{
    bool sawOpenBrace = false;
    CSSTokenKind last = CSSTokenKind::End; // the last token that is not whitespace
    bool groupsOpen = false;               // before the closers were written
};
KeptTextEnd writeKeptText(TextBuffer &out, QStringView text, KeptTextPlace place);

// What the writer puts right after a statement kept as written (text that
// no ";" or "}" ended when it was read): more of the block it stands in,
// which would read back as part of it unless a ";" ends it first; or the
// end of that block (its "}", or the end of the text), which ends it as it
// stands, so that it is written as it was read, with no ";" of its own.
enum class AfterStatement { MoreOfItsBlock, EndOfItsBlock };

// The raw text as it was read, indented on its first line only: read
// back, the text runs from its first character, so an indent put before
// a later line would become part of it. A statement followed by more of
// its block gets its groups closed before its ";", which they would
// protect; text that a "}" closing nothing ended is complete as it is.
void writeRawBlock(TextBuffer &out, const QString &raw, int level, AfterStatement after);

// Whether kept text is a whole nested rule (read back as one, it opens a
// block and ends where that block closes, or inside it) rather than a
// statement.
bool isKeptRule(QStringView text);

} // namespace velorin::model::CSSWriter::detail
