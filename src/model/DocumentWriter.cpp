/*
 * Writes a list of rulesets as stylesheet text, appended to m_out in one forward walk over their
 * indexes. The walk in writeRulesetsFrom() chooses how a rule stands at the top level, then hands
 * its index down through writeKept() and writeFlat() to writeBlock(), which recurses for nested
 * rules. These methods return the index of the first rule they did not write, and the walk goes on
 * from there. Text that was read as closed is copied as it stands, by writeAsRead() or from the
 * previous text by copyBlock(); other text is appended first and then finished from its start
 * position.
 */
#include "DocumentWriter.h"

#include "CSSNesting.h"
#include "CSSTextSafety.h"
#include "DeclarationBlock.h"
#include "KeptTextWriter.h"
#include "NestedAtRule.h"
#include "NestedHeaders.h"
#include "StructureGuards.h"
#include "platform/Text.h"

#include <algorithm>
#include <iterator>

namespace velorin::model::CSSWriter::detail {

namespace {

// One declaration as read, on a line of its own.
Q_ALWAYS_INLINE void putDeclaration(QChar *&to, const DeclarationBlock &block, qsizetype i, int level)
{
    // Besides the name and value this puts 1 + indent + 3 characters: the newline, the indent, and
    // ": " with ";". writeAsRead() reserves exactly that for a declaration, and nothing here knows
    // where the room ends, so the two must change together.
    putLiteral(to, u"\n");
    putIndent(to, level);
    putAscii(to, block.nameAt(i));
    putLiteral(to, u": ");
    putAscii(to, block.valueAt(i));
    putLiteral(to, u";");
}

// The part of writeAsRead() for a rule with comments, each closed and in
// ASCII: those before the rule, its selector, its declarations with
// theirs, then those after them; up to its closing line.
void putCommentedAsRead(QChar *&to, const DeclarationBlock &block, QUtf8StringView selector, int level)
{
    // The span is walked with iterators that only move forward, so its order by index is relied on
    // throughout.
    const std::span<const DeclarationBlock::Comment> comments = block.allComments();
    // In the order of their indexes: the declarations' first.
    const auto ruleComments = std::find_if(comments.begin(), comments.end(), [](const auto &comment) {
        // The indexes that stand for the rule itself must lie above those of its declarations, or
        // this split would cut the declarations' comments short.
        return comment.index >= DeclarationBlock::RuleLeadingIndex;
    });
    const auto onItsLine = [&](const DeclarationBlock::Comment &comment, int commentLevel) {
        putLiteral(to, u"\n");
        putIndent(to, commentLevel);
        putAscii(to, block.commentText(comment));
    };
    for (auto leading = ruleComments; leading != comments.end() && leading->index == DeclarationBlock::RuleLeadingIndex;
         ++leading) {
        putIndent(to, level);
        putAscii(to, block.commentText(*leading));
        putLiteral(to, u"\n");
    }
    putIndent(to, level);
    putAscii(to, selector);
    putLiteral(to, u" {");
    auto comment = comments.begin();
    for (qsizetype i = 0; i < block.size(); ++i) {
        // The one after the semicolon goes last, as writeBlock() has it.
        const DeclarationBlock::Comment *trailing = nullptr;
        // The iterator is shared by all declarations and resumes where the previous one stopped.
        // With comments at indexes 0, 0 and 2, declaration 0 takes two, declaration 1 none and
        // declaration 2 the last.
        for (; comment != ruleComments && comment->index == quint32(i); ++comment) {
            if (comment->trailing)
                trailing = &*comment;
            else
                onItsLine(*comment, level + 1);
        }
        putDeclaration(to, block, i, level + 1);
        if (trailing) {
            putLiteral(to, u" ");
            putAscii(to, block.commentText(*trailing));
        }
    }
    // A comment whose index matches no declaration would hold the iterator back, and those after
    // it would not be written in their places.
    Q_ASSERT(comment == ruleComments);
    // The iterator now stands at the rule's own comments, which still include the leading ones
    // written above, hence the test for the footer index.
    for (; comment != comments.end(); ++comment) {
        if (comment->index == DeclarationBlock::RuleFooterIndex)
            onItsLine(*comment, level + 1);
    }
}

} // namespace

// A header counts as a part before the first rule, so a blank line follows it; without one the
// text starts directly with the first rule.
void DocumentWriter::writeDocument(const QStringList &header, const QStringList &trailer)
{
    if (!header.isEmpty())
        writeCommentLines(header, 0);
    writeRulesetsFrom(0, header.isEmpty() ? Separator::None : Separator::Before, trailer);
}

// Returns the rule count when the walk reached the end, the index of the first unwritten rule when
// the step ended it, or -1 when the step gave up. In the last case m_out keeps what was written
// until then. The trailer and endText() belong to the full walk and are left out in both early
// returns.
qsizetype DocumentWriter::writeRulesetsFrom(qsizetype index, Separator separator, const QStringList &trailer,
                                            const Step *step)
{
    // Has to be set before the walk, because afterRawBlock() reads it to tell whether the last
    // rule ends the text.
    m_trailer = trailer.isEmpty() ? Trailer::None : Trailer::Follows;
    bool first = separator == Separator::None;
    // Puts a blank line between parts but not before the first, unless the caller says that text
    // already stands before it.
    const auto beginPart = [&] {
        if (!first)
            m_out += u"\n\n";
        first = false;
    };

    const qsizetype count = m_rulesets.size();
    qsizetype i = index;
    while (i < count) {
        const CSSRuleset &ruleset = *m_rulesets[i];
        // The step is not asked about the first rule, so at least one part is written whenever the
        // index is in range. It gets the size of the text before the separator is added.
        if (step && i > index) {
            const StretchStep next = (*step)(i, m_out.size());
            if (next == StretchStep::GiveUp)
                return -1;
            if (next == StretchStep::EndHere) {
                // The separator is written although no rule follows here, so text joined on at
                // this point needs none of its own.
                beginPart();
                return i;
            }
        }
        beginPart();
        const std::optional<EnclosedForm> enclosed = isEnclosed(i) ? enclosedForm(i) : std::nullopt;
        if (enclosed && enclosed->kind == EnclosedForm::Kind::Wrapped) {
            i = writeWrapped(i);
            continue;
        }
        const QStringView media = orEmpty(ruleset.mediaQuery());
        if (media.isEmpty() && !ruleset.hasRawBlock()
            && (enclosed ? enclosed->outer.startsWith(u'@') : selectorStartsWith(ruleset, '@'))) {
            // A rule named like an at-rule (read inside "@media { … }")
            // would read back as that at-rule at the top level.
            m_out += u"@media {\n";
            // A rule that has a nested parent yet is reached by the walk itself is away from that
            // parent, so takeChildren is false for it. The call goes past writeKept(), so this
            // block is not recorded for a later copy.
            i = writeFlat(i, 1, !ruleset.nestedParent());
            m_out += u"\n}";
            continue;
        }
        if (media.isEmpty()) {
            i = writeKept(i, 0, !ruleset.nestedParent());
            continue;
        }
        // One @media block for the run of rules with exactly this condition.
        const QString condition = *ruleset.mediaQuery();
        m_out += u"@media ";
        // Taken after "@media " so that finishFlatPrelude() works on the condition alone.
        const qsizetype conditionStart = m_out.size();
        m_out += condition;
        finishFlatPrelude(m_out, conditionStart);
        m_out += u" {\n";
        bool firstItem = true;
        // The comparison is by exact text: conditions "print", "print", "screen" give two blocks,
        // the first with two rules. A wrapped rule ends the run because it writes its own "@media"
        // block around itself. The first pass always enters, as a wrapped rule was dealt with
        // above, so the outer loop moves on.
        while (i < count && m_rulesets[i]->mediaQuery() == condition && !isWrapped(i)) {
            if (!firstItem)
                m_out += u"\n\n";
            firstItem = false;
            const bool orphan = m_rulesets[i]->nestedParent().has_value();
            i = writeKept(i, 1, !orphan);
        }
        m_out += u"\n}";
    }
    if (!trailer.isEmpty()) {
        // When there was neither a header nor a rule, this adds no blank line, and the trailer
        // starts the text.
        beginPart();
        writeCommentLines(trailer, 0);
    }
    endText();
    return count;
}

// The newline goes before each comment, since the text so far ends on an unfinished line;
// writeCommentLines() puts it between comments instead and leaves both ends to its caller.
void DocumentWriter::writeDeclarationComments(const QStringList &comments, int level)
{
    for (const QString &comment : comments) {
        m_out += u'\n';
        indent(level);
        writeComment(comment);
    }
}

void DocumentWriter::writeCommentLines(const QStringList &comments, int level)
{
    for (qsizetype i = 0; i < comments.size(); ++i) {
        if (i > 0)
            m_out += u'\n';
        indent(level);
        writeComment(comments[i]);
    }
}

// Each comment ends its own line, which leaves the position at the start of a line for the
// selector's indent.
void DocumentWriter::writeLeadingComments(const CSSRuleset &ruleset, int level)
{
    forEachComment(ruleset, ruleset.heldLeadingComments(), DeclarationBlock::RuleLeadingIndex, [&](auto write) {
        indent(level);
        write();
        m_out += u'\n';
    });
}

// Tries three forms in turn: the parent's block reopened, a block of the rule's own selector with
// the at-rules inside, and at-rules wrapped around the whole rule. The at-rule list must not be
// empty when isEnclosed() holds, because last() is called on it.
std::optional<DocumentWriter::EnclosedForm> DocumentWriter::enclosedForm(qsizetype index)
{
    if (!isEnclosed(index))
        return std::nullopt;
    const CSSRuleset &ruleset = *m_rulesets[index];
    const QStringList &atRules = ruleset.enclosingAtRules();
    // One prelude that would not read back as an at-rule rules out both forms that put at-rules
    // inside a style rule, and leaves the wrapped one.
    const bool atRulesReadBack = std::all_of(atRules.begin(), atRules.end(), [&](const QString &prelude) {
        return readsBackAsAtRule(prelude, ruleset.mediaQuery());
    });
    const std::optional<QString> &parent = ruleset.nestedParent();
    const QString selector = ruleset.selector();
    if (atRulesReadBack && parent && !parent->isEmpty() && parentStandsBefore(index, *parent)) {
        // The innermost at-rule becomes the header of the declarations. For ".a" in parent ".a"
        // with "@supports (display: grid)" and "@media print", the outer text is ".a", the list
        // keeps "@supports (display: grid)" and the header is "@media print".
        if (selector == *parent)
            return EnclosedForm{EnclosedForm::Kind::Reopened, *parent, atRules.first(atRules.size() - 1),
                                atRules.last()};
        // Here the rule needs a header of its own below the at-rules, so the list stays whole. A
        // longer selector, or one without an exact and body-safe nested form, falls through to the
        // forms below.
        if (selector.size() <= CSSNesting::MaxResolvedSelectorLength) {
            std::optional<QString> form = CSSNesting::exactNestedForm(selector, *parent);
            if (form && bodySafe(*form))
                return EnclosedForm{EnclosedForm::Kind::Reopened, *parent, atRules, std::move(*form)};
        }
    }
    const auto isMedia = [](const QString &prelude) { return CSSNesting::isMediaPrelude(prelude); };
    // A single at-rule other than "@media" is enough to prevent the own-block form.
    const auto other = std::find_if_not(atRules.begin(), atRules.end(), isMedia);
    if (other == atRules.end() && atRulesReadBack && !selector.isEmpty()) {
        return EnclosedForm{EnclosedForm::Kind::OwnBlock, selector, atRules.first(atRules.size() - 1), atRules.last()};
    }
    QStringList blocks = atRules;
    // The first such at-rule moves outermost and the rest keep their order: "@media print",
    // "@supports (display: grid)", "@media screen" become "@supports (display: grid)", "@media
    // print", "@media screen".
    if (other != atRules.end())
        blocks.move(other - atRules.begin(), 0);
    // The rule's own condition goes innermost, which is why a wrapped rule must not be put in a
    // shared "@media" block as well.
    if (const QStringView media = orEmpty(ruleset.mediaQuery()); !media.isEmpty())
        blocks.append(platform::concat({u"@media ", media}));
    return EnclosedForm{EnclosedForm::Kind::Wrapped, QString(), std::move(blocks), QString()};
}

bool DocumentWriter::isWrapped(qsizetype index)
{
    if (!isEnclosed(index))
        return false;
    const std::optional<EnclosedForm> form = enclosedForm(index);
    return form && form->kind == EnclosedForm::Kind::Wrapped;
}

// Writes a rule with those nested in it and records where its text lies, so that a later writing
// can copy it. Enclosed rules are written without a record. Whenever m_next is set, m_previous
// must be set too, as copyBlock() uses it without a test.
qsizetype DocumentWriter::writeKept(qsizetype index, int level, bool takeChildren)
{
    if (!m_next || isEnclosed(index))
        return writeFlat(index, level, takeChildren);
    const qsizetype start = m_out.size();
    qsizetype next = copyBlock(index, level, takeChildren);
    if (next < 0)
        next = writeFlat(index, level, takeChildren);
    WrittenRules::Block block;
    block.offset = start;
    block.length = m_out.size() - start;
    block.firstStamp = m_next->stamps.size();
    block.index = index;
    block.count = next - index;
    block.level = level;
    block.takeChildren = takeChildren;
    // One stamp more than there are rules: the rule after the block decided where the block ended,
    // so a change to it matters too. A block from index 4 with next at 7 has a count of 3 and
    // stamps for 4, 5, 6 and 7.
    for (qsizetype i = index; i <= next; ++i)
        m_next->stamps.append(stampOf(i));
    // The size before the append is the index the block is about to get, so this line must come
    // first.
    m_next->blockOf.insert(m_rulesets[index]->id(), m_next->blocks.size());
    m_next->blocks.append(block);
    return next;
}

WrittenRules::Stamp DocumentWriter::stampOf(qsizetype index) const
{
    // Past the last rule there is still a stamp, with a write count of zero, which copyBlock()
    // never accepts as a match.
    if (index >= m_rulesets.size())
        return {ItemId(), quint32(0)};
    const CSSRuleset &ruleset = *m_rulesets[index];
    return {ruleset.id(), ruleset.writeCount()};
}

// Returns the index after the copied rules, or -1 with m_out untouched, so the caller can write
// the block afresh.
qsizetype DocumentWriter::copyBlock(qsizetype index, int level, bool takeChildren)
{
    const auto found = m_previous->blockOf.constFind(m_rulesets[index]->id());
    if (found == m_previous->blockOf.cend())
        return -1;
    const WrittenRules::Block &block = m_previous->blocks.at(*found);
    // The last block's text may depend on the trailer comments, which the
    // stamps do not cover (see afterRawBlock()).
    if (block.level != level || block.takeChildren != takeChildren || index + block.count >= m_rulesets.size()) {
        return -1;
    }
    // The range includes the rule after the block, as writeKept() stored it. The same ids in the
    // same order with the same nonzero write counts mean that neither the rules nor the block's
    // extent changed.
    for (qsizetype k = 0; k <= block.count; ++k) {
        const WrittenRules::Stamp &was = m_previous->stamps.at(block.firstStamp + k);
        const WrittenRules::Stamp is = stampOf(index + k);
        if (was.id != is.id || !was.writes || was.writes != is.writes)
            return -1;
    }
    // The offset counts from the start of the previous text, which must still be the text it was
    // recorded for.
    m_out += QStringView(m_previous->text).sliced(block.offset, block.length);
    noteWriting(index); // the others are nested in it
    return index + block.count;
}

// A wrapped rule must not come here; the walk hands those to writeWrapped(). For other enclosed
// rules takeChildren has no effect, and the rules nested in them are taken in any case.
qsizetype DocumentWriter::writeFlat(qsizetype index, int level, bool takeChildren)
{
    if (!isEnclosed(index))
        return writeBlock(index, level, 0, std::nullopt, takeChildren);
    const std::optional<EnclosedForm> form = enclosedForm(index);
    Q_ASSERT(form->kind != EnclosedForm::Kind::Wrapped);
    indent(level);
    writeFlatPrelude(form->outer);
    m_out += u" {";
    for (qsizetype i = 0; i < form->atRules.size(); ++i) {
        m_out += u'\n';
        indent(level + 1 + int(i));
        m_out += form->atRules[i];
        m_out += u" {";
    }
    // The outer block and the at-rules each take a level. At level 0 with one at-rule, the outer
    // text is at 0, the at-rule at 1 and the header at 2, so the inner level and the depth are
    // both 2. Passing that depth makes these blocks count towards the nesting limit.
    const int inner = level + 1 + int(form->atRules.size());
    m_out += u'\n';
    const qsizetype next = writeBlock(index, inner, inner - level, form->header, true);
    // Closes from the innermost opened block back to the outer one, at levels 1 and 0 in that
    // example; writeBlock() has already closed the header's own block.
    for (int i = inner - 1; i >= level; --i) {
        m_out += u'\n';
        indent(i);
        m_out += u'}';
    }
    return next;
}

// The leading comments go before the outermost block, and LeadingComments::Written keeps
// writeBlock() from repeating them inside. The wrapping blocks set the indent but not the depth,
// which starts at 0. The rule must be an enclosed one, since the form is used without a test.
qsizetype DocumentWriter::writeWrapped(qsizetype index)
{
    const CSSRuleset &ruleset = *m_rulesets[index];
    const QStringList blocks = enclosedForm(index)->atRules;
    writeLeadingComments(ruleset, 0);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        indent(int(i));
        writeFlatPrelude(blocks[i]);
        m_out += u" {\n";
    }
    const qsizetype next =
        writeBlock(index, int(blocks.size()), 0, std::nullopt, !ruleset.nestedParent(), LeadingComments::Written);
    for (qsizetype i = blocks.size() - 1; i >= 0; --i) {
        m_out += u'\n';
        indent(int(i));
        m_out += u'}';
    }
    return next;
}

bool DocumentWriter::parentStandsBefore(qsizetype index, const QString &parent)
{
    // The parent found last still stands before it while no rule outside
    // every other has been written since (the search stops at one).
    if (m_lastParentIndex >= 0 && m_lastParentIndex >= m_lastOutermost && m_lastParentIndex < index
        && m_lastParent == parent) {
        return true;
    }
    for (qsizetype i = index - 1; i >= 0; --i) {
        const CSSRuleset &ruleset = *m_rulesets[i];
        // Compared before the test for an outermost rule, because the parent may be one itself.
        // For ".a", then a rule nested in it, then index 2 with parent ".a", the search passes 1
        // and succeeds at 0; were rule 1 an outermost ".c", it would stop there and fail.
        if (!ruleset.hasRawBlock() && ruleset.selectorEquals(parent)) {
            m_lastParent = parent;
            m_lastParentIndex = i;
            return true;
        }
        if (!ruleset.nestedParent())
            return false;
    }
    return false;
}

// Ends right after the closing brace, without a newline, so callers place their own separators. A
// header replaces the rule's selector, and depth counts the blocks around it for the nesting
// limit.
qsizetype DocumentWriter::writeBlock(qsizetype index, int level, qsizetype depth, const std::optional<QString> &header,
                                     bool takeChildren, LeadingComments leadingComments)
{
    const CSSRuleset &ruleset = *m_rulesets[index];
    prefetch(index);
    noteWriting(index);
    // The quick way writes the selector and leading comments itself, so it is open only when no
    // header replaces the one and the other are still to be written. It refuses a rule that might
    // have nested rules after it, hence index + 1.
    if (!header && leadingComments == LeadingComments::Write && writeAsRead(index, level))
        return index + 1;
    if (leadingComments == LeadingComments::Write)
        writeLeadingComments(ruleset, level);
    if (ruleset.hasRawBlock()) {
        writeRawRule(index, level);
        return index + 1;
    }

    indent(level);
    writeHeader(ruleset, header);
    m_out += u" {";
    // Declarations that were read go before those held; as a later declaration of the same
    // property can override an earlier one in CSS, this order matters.
    if (const DeclarationBlock *block = ruleset.readDeclarations())
        writeReadDeclarations(*block, level + 1);
    // What follows the declarations matters only if the last one is text kept as written, so the
    // lookup is spared otherwise.
    const QList<CSSProperty> &held = ruleset.heldProperties();
    writeHeldDeclarations(ruleset, level + 1,
                          !held.isEmpty() && held.back().isKeptText() ? afterDeclarations(index, depth, takeChildren)
                                                                      : AfterStatement::MoreOfItsBlock);

    const qsizetype next = writeChildren(ruleset, index + 1, level + 1, depth, takeChildren);

    forEachComment(ruleset, ruleset.heldFooterComments(), DeclarationBlock::RuleFooterIndex, [&](auto write) {
        m_out += u'\n';
        indent(level + 1);
        write();
    });
    m_out += u'\n';
    indent(level);
    m_out += u'}';
    return next;
}

void DocumentWriter::writeRawRule(qsizetype index, int level)
{
    const CSSRuleset &ruleset = *m_rulesets[index];
    if (const std::optional<CSSRuleset::ClosedRawBlock> read = ruleset.closedReadRawBlock()) {
        // Read up to its closing brace: copied, with nothing to close.
        indent(level);
        // Taken after the indent, so the checks below see the copied rule alone.
        const qsizetype start = m_out.size();
        m_out.appendUtf8(read->bytes, read->ascii);
        Q_ASSERT(m_out.size() > start && m_out.sliced(start).back() == u'}');
        Q_ASSERT(openBracesAtEnd(m_out.sliced(start)) == 0);
    } else {
        writeRawBlock(m_out, *ruleset.rawBlock(), level, afterRawBlock(index));
    }
}

// Tells whether a closing brace or the end of the text comes right after the raw rule. The test
// for a rule under a condition repeats the one that continues a run in writeRulesetsFrom(), and
// the two must agree: after a raw rule under "print", a rule under "screen" means the block ends
// here.
AfterStatement DocumentWriter::afterRawBlock(qsizetype index)
{
    const qsizetype next = index + 1;
    const std::optional<QString> &media = m_rulesets[index]->mediaQuery();
    if (orEmpty(media).isEmpty()) {
        return next == m_rulesets.size() && m_trailer == Trailer::None ? AfterStatement::EndOfItsBlock
                                                                       : AfterStatement::MoreOfItsBlock;
    }
    const bool runGoesOn = next < m_rulesets.size() && m_rulesets[next]->mediaQuery() == media && !isWrapped(next);
    return runGoesOn ? AfterStatement::MoreOfItsBlock : AfterStatement::EndOfItsBlock;
}

// Looks ahead at what writeBlock() puts after the declarations: nested rules, then footer
// comments. It asks childHeader() with the same arguments as the first round of writeChildren(),
// so both come to the same answer.
AfterStatement DocumentWriter::afterDeclarations(qsizetype index, qsizetype depth, bool takeChildren) const
{
    const CSSRuleset &ruleset = *m_rulesets[index];
    if (!ruleset.heldFooterComments().isEmpty() || !ruleset.readComments(DeclarationBlock::RuleFooterIndex).empty())
        return AfterStatement::MoreOfItsBlock;
    return childHeader(ruleset, index + 1, depth, takeChildren) ? AfterStatement::MoreOfItsBlock
                                                                : AfterStatement::EndOfItsBlock;
}

// Gives the header under which the rule at next can be written inside the parent, or nothing when
// it has to stand elsewhere. Without takeChildren, a block at depth above 0 takes none at all,
// while one at depth 0 may still take its own blocks under a condition.
std::optional<QString> DocumentWriter::childHeader(const CSSRuleset &parent, qsizetype next, qsizetype depth,
                                                   bool takeChildren) const
{
    // Deeper than the parser follows nesting, children are written flat.
    if (next >= m_rulesets.size() || depth >= CSSNesting::MaxNestingDepth || (!takeChildren && depth > 0))
        return std::nullopt;
    const CSSRuleset &child = *m_rulesets[next];
    std::optional<QString> header = nestedHeader(child, parent);
    // A rule the walk reaches away from its parent leaves the rules nested
    // in it to the walk, all but its own blocks under a further condition
    // ("@media print { … }" inside it): written apart, in a block of their
    // selector, those would read back after an empty rule of it.
    if (header && !takeChildren && !(header->startsWith(u'@') && parent.selectorEquals(child.selector())))
        return std::nullopt;
    return header;
}

void DocumentWriter::writeHeader(const CSSRuleset &ruleset, const std::optional<QString> &header)
{
    const qsizetype headerStart = m_out.size();
    if (header) {
        m_out += *header;
        closeOpenConstructs(m_out, headerStart);
    } else if (appendSelector(ruleset)) {
        Q_ASSERT(closesEverything(m_out.sliced(headerStart)));
    } else {
        finishFlatPrelude(m_out, headerStart);
    }
}

void DocumentWriter::writeReadDeclarations(const DeclarationBlock &block, int level)
{
    const bool ascii = block.isAscii();
    for (qsizetype i = 0; i < block.size(); ++i) {
        const std::span<const DeclarationBlock::Comment> comments = block.commentsAt(i);
        const DeclarationBlock::Comment *trailing = nullptr;
        for (const DeclarationBlock::Comment &comment : comments) {
            if (comment.trailing) {
                // Held back until the semicolon is out, while the other comments go on lines above
                // the declaration.
                trailing = &comment;
                continue;
            }
            m_out += u'\n';
            indent(level);
            writeComment(block.commentText(comment), comment.ascii);
        }
        m_out += u'\n';
        indent(level);
        const qsizetype declarationStart = m_out.size();
        m_out.appendUtf8(block.nameAt(i), ascii);
        m_out += u": ";
        m_out.appendUtf8(block.valueAt(i), ascii);
        // What was read as closing everything still does as written.
        Q_ASSERT(!block.closesEverything() || closesEverything(m_out.sliced(declarationStart))
                 || (closersOf(m_out.sliced(declarationStart), OpenBraces::Close).isEmpty()
                     && statementStructure(m_out.sliced(declarationStart)).isEmpty()));
        // Has to come before the semicolon: after an unclosed "url(a", for example, the semicolon
        // would be read as part of the value.
        if (!block.closesEverything())
            finishStatement(m_out, declarationStart);
        m_out += u';';
        if (trailing) {
            m_out += u' ';
            writeComment(block.commentText(*trailing), trailing->ascii);
        }
    }
}

// Writes the properties held apart from the read block. Kept text is a whole statement in its
// value, so no name or colon goes before it, and a kept rule gets no semicolon either.
void DocumentWriter::writeHeldDeclarations(const CSSRuleset &ruleset, int level, AfterStatement afterLast)
{
    const QList<CSSProperty> &properties = ruleset.heldProperties();
    for (const CSSProperty &property : properties) {
        writeDeclarationComments(property.leadingComments, level);
        m_out += u'\n';
        indent(level);
        const qsizetype declarationStart = m_out.size();
        if (property.isKeptText() && isKeptRule(property.value)) {
            // A rule kept as written goes back as it was read.
            writeKeptText(m_out, property.value, KeptTextPlace::RuleBody);
        } else {
            if (!property.isKeptText()) {
                m_out += property.name;
                m_out += u": ";
            }
            m_out += property.value;
            finishStatement(m_out, declarationStart);
            // Text kept as written that its block's end ended when it was
            // read stays as it was, where that end still follows it.
            const bool endsBlock = property.isKeptText() && !property.trailingComment && &property == &properties.back()
                && afterLast == AfterStatement::EndOfItsBlock;
            // The last property is recognised by its address, which works because the loop refers
            // to the list's own elements. A trailing comment, a footer comment or a nested rule
            // after it brings the semicolon back.
            if (!endsBlock)
                m_out += u';';
        }
        if (property.trailingComment) {
            m_out += u' ';
            writeComment(*property.trailingComment);
        }
    }
}

// Writes the rules from next on for as long as they can be nested in the parent, and returns the
// first that cannot.
qsizetype DocumentWriter::writeChildren(const CSSRuleset &parent, qsizetype next, int level, qsizetype depth,
                                        bool takeChildren)
{
    // A rule of the parent's own selector ("& { … }", as for declarations
    // that follow a nested rule) leaves the rules after it to the parent:
    // read back, a rule nested in either is the same rule, and this keeps
    // them in their order. The parent takes the rules nested in that one
    // too where the two selectors differ in their spelling only ("h1,h2"
    // and "h1, h2"), or each would be written flat with its whole selector.
    const CSSRuleset *ownSelectorRule = nullptr;
    for (;;) {
        std::optional<QString> header = childHeader(parent, next, depth, takeChildren);
        if (!header && ownSelectorRule)
            header = childHeader(*ownSelectorRule, next, depth, takeChildren);
        if (!header)
            break;
        m_out += u'\n';
        const bool ownSelector = *header == u"&";
        if (ownSelector)
            ownSelectorRule = m_rulesets[next].get();
        // A "&" rule takes no rules itself, so it returns next + 1 and the loop offers the
        // following rule to the parent again. With the parent at 0, "&" at 2 and a nested rule at
        // 3, rule 3 becomes a sibling of "&" and not its child.
        next = writeBlock(next, level, depth + 1, header, !ownSelector);
    }
    return next;
}

// Writes a whole rule through a plain pointer into room reserved once. The tests all come before
// the claim, so a false return leaves m_out as it was and writeBlock() can go the general way.
bool DocumentWriter::writeAsRead(qsizetype index, int level)
{
    const CSSRuleset &ruleset = *m_rulesets[index];
    const DeclarationBlock *block = ruleset.readDeclarations();
    if (!block || !block->isAscii() || !block->closesEverything())
        return false;
    // Less one for the terminator that std::size() counts.
    const qsizetype indentSize = std::size(IndentUnit) - 1;
    // Each comment on a line of its own, or after its declaration's
    // semicolon; closed, so that it is copied as it stands.
    const std::span<const DeclarationBlock::Comment> comments = block->allComments();
    qsizetype commentRoom = 0;
    for (const DeclarationBlock::Comment &comment : comments) {
        const QUtf8StringView text = block->commentText(comment);
        if (!comment.ascii || text.size() < 4 || text.back() != '/' || text[text.size() - 2] != '*')
            return false;
        // Covers a newline and the deepest indent used for a comment; one after a semicolon needs
        // just a space, so the sum may be more than is used.
        commentRoom += text.size() + 2 + (level + 1) * indentSize;
    }
    bool ascii = false;
    bool closes = false;
    const QUtf8StringView selector = ruleset.readSelector(&ascii, &closes);
    if (!selector.data() || !ascii || !closes || !ruleset.heldLeadingComments().isEmpty()
        || !ruleset.heldFooterComments().isEmpty() || ruleset.hasRawBlock())
        return false;
    if (index + 1 < m_rulesets.size() && m_rulesets[index + 1]->nestedParent())
        return false; // it may take the rules after it
    // The declarations lie in the source in order, apart: their names
    // and values take no more than the span from the first to the last.
    const qsizetype count = block->size();
    // Both ends are read directly, so the block must hold at least one declaration.
    const QUtf8StringView first = block->nameAt(0);
    const QUtf8StringView last = block->valueAt(count - 1);
    // In ASCII a byte becomes one character, so byte sizes serve as room. The 4 is for " {", the
    // last newline and "}". For "a" with "b:c" at level 0 and an indent of n, the sum is 1 + 3 +
    // (4 + n) + 4 = 12 + n, while 11 + n are written, as the span already includes a colon.
    const qsizetype room = selector.size() + (last.data() + last.size() - first.data())
        + count * (1 + (level + 1) * indentSize + 3) + 2 * level * indentSize + 4 + commentRoom;
    QChar *const start = m_out.claim(room);
    QChar *to = start;
    if (comments.empty()) {
        putIndent(to, level);
        putAscii(to, selector);
        putLiteral(to, u" {");
        for (qsizetype i = 0; i < count; ++i)
            putDeclaration(to, *block, i, level + 1);
    } else {
        putCommentedAsRead(to, *block, selector, level);
    }
    putLiteral(to, u"\n");
    putIndent(to, level);
    putLiteral(to, u"}");
    Q_ASSERT(to - start <= room);
    // Hands back the position reached, since the room claimed is an upper limit.
    m_out.release(to);
    return true;
}

// The result starts as false and only readSelector() can change it, so the caller finishes a
// selector not known to be closed.
bool DocumentWriter::appendSelector(const CSSRuleset &ruleset)
{
    bool ascii = false;
    bool closes = false;
    if (const QUtf8StringView read = ruleset.readSelector(&ascii, &closes); read.data())
        m_out.appendUtf8(read, ascii);
    else if (const QString *held = ruleset.heldSelector())
        m_out += *held;
    return closes;
}

bool DocumentWriter::selectorStartsWith(const CSSRuleset &ruleset, char ch)
{
    // A null pointer means that no selector was read, whereas an empty one was read and starts
    // with nothing.
    if (const QUtf8StringView read = ruleset.readSelector(); read.data())
        return !read.isEmpty() && read.front() == ch;
    const QString *held = ruleset.heldSelector();
    return held && held->startsWith(QLatin1Char(ch));
}

// Affects speed and not the text. The object two rules ahead is requested first, so that one call
// later its fields can be followed to the texts they point to: at index 5 this asks for object 7
// and the texts of rule 6.
void DocumentWriter::prefetch(qsizetype index) const
{
    if (index + 2 < m_rulesets.size()) {
        const auto *object = reinterpret_cast<const char *>(m_rulesets[index + 2].get());
        for (size_t offset = 0; offset < sizeof(CSSRuleset); offset += 64)
            __builtin_prefetch(object + offset);
    }
    if (index + 1 < m_rulesets.size()) {
        const CSSRuleset &next = *m_rulesets[index + 1];
        if (const QString *selector = next.heldSelector())
            __builtin_prefetch(selector->constData());
        else
            __builtin_prefetch(next.readSelector().data());
        if (const DeclarationBlock *block = next.readDeclarations())
            __builtin_prefetch(block);
        for (const CSSProperty &property : next.heldProperties()) {
            __builtin_prefetch(property.name.constData());
            __builtin_prefetch(property.value.constData());
        }
    }
}

void DocumentWriter::writeFlatPrelude(QStringView text)
{
    // Marks where the prelude begins, so that finishing it leaves the text before it alone.
    const qsizetype start = m_out.size();
    m_out += text;
    finishFlatPrelude(m_out, start);
}

} // namespace velorin::model::CSSWriter::detail
