#include "BodyParser.h"

#include "AsciiUnits.h"
#include "CSSTextSafety.h"
#include "NestedHeaders.h"
#include "SelectorWhitespace.h"
#include "platform/Text.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

namespace velorin::model::CSSParser::detail {

void BodyParser::placeLeadingComments(const PendingComments &comments)
{
    m_ruleComments.clear();
    if (!m_source)
        return;
    // Those taken out of a prelude are strings of their own; a view of
    // another string is compared by address, which std::less orders.
    const char16_t *first = m_text.utf16();
    const char16_t *last = first + m_text.size();
    const std::less_equal<const char16_t *> before;
    const bool allRead = std::all_of(comments.begin(), comments.end(), [&](QStringView comment) {
        return before(first, comment.utf16()) && before(comment.utf16() + comment.size(), last);
    });
    if (!allRead)
        return;
    for (QStringView comment : comments)
        m_ruleComments.push_back(commentPlace(comment, DeclarationBlock::RuleLeadingIndex, false));
}

void BodyParser::begin(const QString &selector, QStringView read, const std::optional<QString> *media)
{
    m_tokenizer.clearEscapeSeen(); // of the selector
    m_frames.clear();
    m_nested.clear();
    m_keptRuleDepth = 0;
    m_writtenDepthsKnown = true;
    m_outerMedia = media;
    m_frames.emplace_back(selector, std::nullopt, QStringList(), nullptr, scratchFor(0));
    if (selector.isEmpty())
        m_frames.back().readSelector = read;
}

const SharedMediaCondition &BodyParser::sharedMedia(const std::optional<QString> &media)
{
    if (!media)
        return m_noMedia;
    if (!m_lastMedia || *m_lastMedia->text != *media)
        m_lastMedia = SharedMediaCondition(new MediaCondition(*media));
    return m_lastMedia;
}

void BodyParser::finish(qsizetype end, Result &result)
{
    if (inKeptRule()) {
        addKeptText(m_frames.back(), m_keptRuleStart, end);
        m_keptRuleDepth = 0;
    }
    while (m_frames.size() > 1)
        closeFrame(end);
    Frame &top = m_frames.back();
    flushDeclaration(top, end, QStringView());
    endLaterDeclarations(top, end);
    result.block = nullptr;
    result.properties = {};
    result.blockKeepsLeading = false;
    if (top.plainOnly && !top.scratch->plain.empty()) {
        // The block keeps the comments around the rule's declarations.
        result.blockKeepsLeading = !m_ruleComments.empty();
        for (QStringView comment : std::as_const(top.pending))
            m_ruleComments.push_back(commentPlace(comment, DeclarationBlock::RuleFooterIndex, false));
        top.pending.clear();
        result.block = takeBlock(*top.scratch, m_ruleComments);
    } else if (!top.plainOnly) {
        result.properties = takeProperties(top.scratch->properties);
    }
    m_ruleComments.clear();
    result.footer = textsOf(top.pending);
    result.nested = std::move(m_nested);
    result.declarationStarts = std::move(top.declarationStarts);
    result.selector = std::move(top.selector);
    m_frames.clear();
    m_nested.clear();
}

BodyParser::Scratch &BodyParser::scratchFor(size_t depth)
{
    while (m_scratch.size() <= depth)
        [[unlikely]] m_scratch.push_back(std::make_unique<Scratch>());
    Scratch &scratch = *m_scratch[depth];
    scratch.clear();
    return scratch;
}

DeclarationBlockPtr BodyParser::takeBlock(Scratch &scratch, std::span<const DeclarationBlock::Comment> ruleComments)
{
    if (scratch.plain.empty())
        return nullptr;
    scratch.comments.insert(scratch.comments.end(), ruleComments.begin(), ruleComments.end());
    DeclarationBlockPtr block(
        DeclarationBlock::create(m_source, scratch.entries, scratch.ascii, scratch.closes, scratch.comments));
    scratch.clear();
    return block;
}

void BodyParser::makeValues(Frame &frame)
{
    if (!frame.plainOnly)
        return;
    frame.plainOnly = false;
    const std::span<const DeclarationBlock::Comment> comments = frame.scratch->comments;
    for (const PlainDeclaration &declaration : frame.scratch->plain) {
        CSSProperty &property =
            frame.scratch->properties.emplace_back(shared(declaration.name), shared(declaration.value));
        DeclarationBlock::setComments(property, comments.subspan(declaration.firstComment, declaration.commentCount),
                                      m_source->bytes());
    }
    frame.scratch->plain.clear();
    frame.scratch->entries.clear();
    frame.scratch->comments.clear();
}

void BodyParser::storeDeclarations(Frame &frame, CSSRuleset &ruleset)
{
    if (frame.plainOnly) {
        if (DeclarationBlockPtr block = takeBlock(*frame.scratch))
            ruleset.setReadDeclarations(block.release());
        else
            ruleset.setProperties({});
    } else {
        ruleset.setProperties(takeProperties(frame.scratch->properties));
    }
}

QList<CSSProperty> BodyParser::takeProperties(std::vector<CSSProperty> &scratch)
{
    QList<CSSProperty> properties;
    properties.reserve(qsizetype(scratch.size()));
    for (CSSProperty &property : scratch)
        properties.append(std::move(property));
    scratch.clear();
    return properties;
}

void BodyParser::endDeclaration(Frame &frame, const CSSToken &semicolon)
{
    // A comment after the semicolon on the same line belongs to it.
    qsizetype j = semicolon.end();
    while (j < m_text.size() && (m_text[j] == u' ' || m_text[j] == u'\t'))
        ++j;
    QStringView trailing;
    if (j + 1 < m_text.size() && m_text[j] == u'/' && m_text[j + 1] == u'*') {
        m_tokenizer.setPosition(j);
        trailing = m_tokenizer.textOf(m_tokenizer.next());
    }
    flushDeclaration(frame, semicolon.offset, trailing);
}

void BodyParser::flushDeclaration(Frame &frame, qsizetype end, QStringView trailing)
{
    // Written back, the declaration needs no look for what it leaves open
    // or what would end it early: no brace, semicolon or escape, every
    // string, comment and url closed, and its parentheses closed.
    const bool closes = frame.declarationCloses && !m_tokenizer.escapeSeen() && frame.scanner.openGroups() == 0;
    m_tokenizer.clearEscapeSeen();
    // Where no declaration is kept (an empty statement, ";;"), the
    // comment after its semicolon waits for what follows, as one on a
    // line of its own does, rather than going with it.
    const auto keepTrailing = [&] {
        if (!trailing.isNull())
            frame.pending.append(trailing);
    };
    if (frame.declarationStart < 0) {
        keepTrailing();
        return;
    }
    const QStringView text = quickTrimmed(m_text.sliced(frame.declarationStart, end - frame.declarationStart));
    frame.declarationStart = -1;
    if (text.isEmpty()) {
        keepTrailing();
        return;
    }
    const qsizetype colon = indexOfUnit(text, u':');
    // The text is trimmed of line breaks and spaces both: of the name only
    // its end, of the value only its start may still hold spaces.
    const QStringView name = colon < 0 ? QStringView() : withoutTrailingSpaces(text.first(colon));
    const QStringView value = colon < 0 ? QStringView() : withoutLeadingSpaces(text.sliced(colon + 1));
    // A custom property may be empty ("--x: ;"); any other needs a value.
    // A colon inside a string, comment or parentheses that the name
    // leaves open splits nothing: written back with its closers, the
    // text would read as another declaration.
    if (colon < 0 || name.isEmpty() || (value.isEmpty() && !name.startsWith(u"--")) || leavesOpen(name)) {
        // Not a declaration ("@apply px-4;", a lone identifier, ": x",
        // "color:"): kept as written, in its place.
        CSSProperty kept(QString(), text.toString());
        kept.trailingComment = commentOrNone(trailing);
        addProperty(frame, std::move(kept), text.data() - m_text.data());
        return;
    }
    const qsizetype start = text.data() - m_text.data();
    if (m_source && frame.plainOnly && goesToOwnList(frame)) {
        // In text order, as the UTF-8 offsets are counted.
        const auto firstComment = quint32(frame.scratch->comments.size());
        for (QStringView comment : std::as_const(frame.pending))
            addCommentPlace(*frame.scratch, comment, false);
        const qsizetype nameStart = m_utf8.at(name.data() - m_text.data());
        const qsizetype nameEnd = m_utf8.at(name.data() + name.size() - m_text.data());
        const qsizetype valueStart = m_utf8.at(value.data() - m_text.data());
        const qsizetype valueEnd = m_utf8.at(value.data() + value.size() - m_text.data());
        if (DeclarationBlock::Entry::fits(nameStart, nameEnd, valueStart, valueEnd)) {
            frame.pending.clear();
            if (!trailing.isNull())
                addCommentPlace(*frame.scratch, trailing, true);
            // Its fields are written in place: a copy of the whole made
            // on the stack would read it back before the stores are done.
            Scratch &scratch = *frame.scratch;
            const auto index = quint32(scratch.plain.size());
            for (quint32 k = firstComment; k < scratch.comments.size(); ++k)
                scratch.comments[k].index = index;
            PlainDeclaration &declaration = scratch.plain.emplace_back();
            declaration.name = name;
            declaration.value = value;
            declaration.firstComment = firstComment;
            declaration.commentCount = quint32(scratch.comments.size()) - firstComment;
            scratch.entries.push_back(DeclarationBlock::Entry::of(nameStart, nameEnd, valueStart, valueEnd));
            // Every character outside ASCII takes more bytes in UTF-8
            // than units in UTF-16.
            scratch.ascii = scratch.ascii && valueEnd - nameStart == value.data() + value.size() - name.data();
            scratch.closes = scratch.closes && closes;
            frame.holdsDeclarations = true;
            if (m_sources)
                frame.declarationStarts.append(start);
            return;
        }
        // Held as a value, with the comments before it.
        frame.scratch->comments.resize(firstComment);
    }
    // A long value (a data: URI) is made with room to grow, here on the
    // reading thread, so that the first key typed into it does not copy it.
    constexpr qsizetype LongValue = 4096;
    CSSProperty property(shared(name), value.size() >= LongValue ? platform::withRoomToGrow(value) : shared(value));
    property.trailingComment = commentOrNone(trailing);
    addProperty(frame, std::move(property), start);
}

DeclarationBlock::Comment BodyParser::commentPlace(QStringView comment, quint32 index, bool trailing)
{
    const qsizetype start = m_utf8.at(comment.data() - m_text.data());
    const qsizetype end = m_utf8.at(comment.data() + comment.size() - m_text.data());
    DeclarationBlock::Comment place{};
    place.index = index;
    place.start = quint32(start);
    place.size = quint32(end - start);
    place.trailing = trailing;
    place.ascii = end - start == comment.size();
    return place;
}

void BodyParser::addKeptText(Frame &frame, qsizetype from, qsizetype end)
{
    QStringView text = rightTrimmed(m_text.sliced(from, end - from));
    // A backslash at the end keeps the character it escapes.
    if (endsWithUnpairedBackslash(text) && from + text.size() < end)
        text = m_text.sliced(from, text.size() + 1);
    addProperty(frame, CSSProperty(QString(), text.toString()), from);
}

void BodyParser::addProperty(Frame &frame, CSSProperty &&property, qsizetype start)
{
    property.leadingComments = textsOf(frame.pending);
    frame.pending.clear();
    frame.holdsDeclarations = true;
    if (goesToOwnList(frame)) {
        makeValues(frame);
        frame.scratch->properties.push_back(std::move(property));
        if (m_sources)
            frame.declarationStarts.append(start);
        return;
    }
    if (!frame.laterDeclarations) {
        // Written "& { … }" in the block of the frame's rule, unless its
        // selector has no such form.
        if (m_writtenDepthsKnown) {
            const std::optional<QString> form = CSSNesting::exactNestedForm(selectorOf(frame), selectorOf(frame));
            m_writtenDepthsKnown = form && *form == u"&";
        }
        CSSRulesetPtr ruleset = makeRule(selectorOf(frame), QList<CSSProperty>());
        ruleset->setNestedParent(frame.selector);
        ruleset->setMediaQuery(sharedMedia(mediaOf(frame)));
        ruleset->setEnclosingAtRules(frame.enclosing);
        m_nested.append(ruleset);
        if (m_sources) {
            CSSRulesetSource &source = (*m_sources)[ruleset.get()];
            source.selectorStart = source.selectorEnd = source.bodyStart = source.bodyEnd = start;
        }
        frame.laterDeclarations = std::move(ruleset);
    }
    frame.laterDeclarations->modifyProperties(
        [&](QList<CSSProperty> &properties) { properties.append(std::move(property)); });
    if (m_sources)
        (*m_sources)[frame.laterDeclarations.get()].declarationStarts.append(start);
}

void BodyParser::openFrame(const CSSToken &brace)
{
    m_tokenizer.clearEscapeSeen(); // of the selector
    Frame &parent = m_frames.back();
    const QString &parentSelector = selectorOf(parent);
    const qsizetype start = parent.declarationStart >= 0 ? parent.declarationStart : brace.offset;
    QStringList selectorComments;
    QString selectorText;
    if (parent.declarationStart >= 0) {
        selectorText = CSSNesting::normalizeWhitespace(
            m_text.sliced(parent.declarationStart, brace.offset - parent.declarationStart), CSSNesting::Comments::Drop,
            CSSNesting::StrayBraces::Keep, &selectorComments);
    }
    parent.declarationStart = -1;
    endLaterDeclarations(parent, start);
    parent.laterDeclarations.reset();

    // Inside a block without a selector, which is kept as written as a
    // whole, a rule and everything nested in it are only counted: a text
    // of braces alone costs no rule for each.
    if (!hasSelector(m_frames.front())) {
        keepRule(start);
        return;
    }
    // Declarations after a rule nested in a block go into a rule of the
    // block's own selector, written "& { … }" in it; a block whose "&" the
    // writer cannot write back (a list with an empty part) would have those
    // written flat with the block's whole selector, ending the blocks around
    // them, and every rule after them would be written flat too, each with
    // the whole selector it resolves to. In such a block, rules stay as
    // written.
    if (!parent.nestsItself) {
        if (!parent.asParent)
            parent.asParent.emplace(parentSelector);
        const QString itself = CSSNesting::desugar(u"&", *parent.asParent);
        const std::optional<QString> form = CSSNesting::exactNestedForm(itself, parentSelector);
        parent.nestsItself = !parentSelector.isEmpty() && form && *form == u"&";
    }
    if (!*parent.nestsItself) {
        keepRule(start);
        return;
    }
    // Deeper than the writer nests, a rule and everything nested in it stay
    // in the body as written, as one too long does: written flat, each such
    // rule would carry its whole resolved selector, and a save would make a
    // deeply nested file grow with the square of its depth. The depth is
    // the one the writer will write the rule at, so that the saved text
    // reads back with the same rules kept.
    const int writtenDepth = m_writtenDepthsKnown ? parent.childDepth : -1;
    if (writtenDepth > CSSNesting::MaxNestingDepth) {
        keepRule(start);
        return;
    }

    std::optional<QString> selector;
    const std::optional<QString> &parentMedia = mediaOf(parent);
    std::optional<QString> media = parentMedia;
    QStringList enclosing = parent.enclosing;
    std::optional<CSSNesting::NestedAtRule> atRule;
    QStringView nestedForm; // how the writer nests the rule: the text read, or its end
    if (!parentSelector.isEmpty())
        atRule = CSSNesting::nestedAtRule(selectorText, parentMedia);
    if (atRule) {
        if (atRule->enclosing && !mayEnclose(enclosing, *atRule->enclosing)) {
            // As for a selector too long: the block and everything in it
            // stay in the body as written, or each rule deeper in would
            // hold, and be written with, all the blocks around it.
            keepRule(start);
            return;
        }
        // "@media (…) { … }" or "@supports (…) { … }" inside a rule
        // applies the rule's own selector under that condition.
        if (headerIsWritersOwn(selectorText, *atRule, parentMedia))
            nestedForm = selectorText;
        selector = parentSelector;
        media = std::move(atRule->media);
        if (atRule->enclosing)
            enclosing.append(std::move(*atRule->enclosing));
    } else {
        if (!parent.asParent)
            parent.asParent.emplace(parentSelector);
        selector = CSSNesting::boundedDesugar(selectorText, *parent.asParent, &nestedForm);
    }
    if (!selector) {
        // A resolved selector longer than nesting is followed for: the
        // rule and everything nested in it stay in the body as written,
        // which bounds time and memory on hostile input ("& &" doubles
        // the selector at each level), and keeps its meaning.
        keepRule(start);
        return;
    }
    std::optional<QString> writtenForm;
    if (!atRule && nestedForm.isNull()) {
        // A selector the writer cannot write inside the parent's block
        // (".dark &", a part that does not stand for the parent) would be
        // written flat, with the whole resolved selector, and so would every
        // rule nested in it: each level would repeat the selectors around
        // it, and a save could write a multiple of the text read. The rule
        // and everything in it stay in the body as written, as one too deep
        // does.
        writtenForm = CSSNesting::exactNestedForm(*selector, parentSelector);
        if (!writtenForm || !CSSWriter::detail::bodySafe(*writtenForm)) {
            keepRule(start);
            return;
        }
        nestedForm = *writtenForm;
    }

    CSSRulesetPtr ruleset = makeRule(*selector, QList<CSSProperty>());
    QStringList leading = textsOf(parent.pending);
    parent.pending.clear();
    leading.append(selectorComments);
    ruleset->setLeadingComments(std::move(leading));
    if (!parentSelector.isEmpty())
        ruleset->setNestedParent(parentSelector);
    if (!writtenForm && nestedForm.size() == selectorText.size())
        ruleset->setReadNestedForm(std::move(selectorText));
    else if (!writtenForm && !nestedForm.isNull())
        ruleset->setReadNestedForm(nestedForm.toString());
    ruleset->setMediaQuery(sharedMedia(media));
    ruleset->setEnclosingAtRules(enclosing);
    const bool nested = !nestedForm.isNull() || (atRule && m_writtenDepthsKnown && writesNested(*ruleset, parent));
    m_nested.append(ruleset);
    if (m_sources) {
        CSSRulesetSource &source = (*m_sources)[ruleset.get()];
        std::tie(source.selectorStart, source.selectorEnd) = trimmedRange(m_text, start, brace.offset);
        source.bodyStart = brace.end();
    }
    m_frames.emplace_back(std::move(*selector), std::move(media), std::move(enclosing), std::move(ruleset),
                          scratchFor(m_frames.size()));
    // The writer nests the rule one level deeper, under its selector or an
    // at-rule block of the parent's own selector; a rule of the parent's
    // own selector ("&") leaves the rules nested in it to the parent's
    // block. A rule the writer cannot nest is written flat: that ends the
    // blocks around it, and the rules after it are written flat too, so the
    // depths the writer gives the rest of this rule are not followed here,
    // and no rule is kept for its depth.
    if (m_writtenDepthsKnown && nested)
        m_frames.back().childDepth = nestedForm == u"&" ? writtenDepth : writtenDepth + 1;
    else
        m_writtenDepthsKnown = false;
}

bool BodyParser::writesNested(const CSSRuleset &atRuleBlock, Frame &parent)
{
    // An at-rule block whose header the writer spells otherwise ("@MEDIA
    // print", "@media(x)") is still nested when the writer finds a header
    // that reads back the same, at the depth of one it spells as read.
    if (parent.ruleset)
        return CSSWriter::detail::nestedHeader(atRuleBlock, *parent.ruleset).has_value();
    CSSRuleset outer(selectorOf(parent), QList<CSSProperty>());
    outer.setMediaQuery(mediaOf(parent));
    outer.setEnclosingAtRules(parent.enclosing);
    return CSSWriter::detail::nestedHeader(atRuleBlock, outer).has_value();
}

bool BodyParser::mayEnclose(const QStringList &enclosing, QStringView header)
{
    if (enclosing.size() >= CSSNesting::MaxNestingDepth)
        return false;
    qsizetype length = header.size();
    for (const QString &outer : enclosing)
        length += outer.size();
    return length <= CSSNesting::MaxResolvedSelectorLength;
}

bool BodyParser::headerIsWritersOwn(QStringView header, const CSSNesting::NestedAtRule &atRule,
                                    const std::optional<QString> &parentMedia)
{
    if (atRule.enclosing)
        return *atRule.enclosing == header && atRule.media == parentMedia;
    constexpr QStringView media = u"@media ";
    return (!parentMedia || parentMedia->isEmpty()) && atRule.media && !atRule.media->isEmpty()
        && header.size() == media.size() + atRule.media->size() && header.startsWith(media)
        && header.sliced(media.size()) == *atRule.media;
}

void BodyParser::closeFrame(qsizetype end)
{
    Frame &frame = m_frames.back();
    flushDeclaration(frame, end, QStringView());
    endLaterDeclarations(frame, end);
    if (m_sources) {
        CSSRulesetSource &source = (*m_sources)[frame.ruleset.get()];
        source.bodyEnd = end;
        source.declarationStarts = std::move(frame.declarationStarts);
    }
    storeDeclarations(frame, *frame.ruleset);
    frame.ruleset->setFooterComments(textsOf(frame.pending));
    const bool holdsDeclarations = frame.holdsDeclarations;
    m_frames.pop_back();
    if (holdsDeclarations) {
        m_frames.back().holdsDeclarations = true;
        m_frames.back().afterNestedRule = true;
    }
}

void BodyParser::readKeptRule(const CSSToken &token)
{
    switch (m_keptRule.feed(token.kind)) {
    case CSSBodyScanner::Effect::OpenRule:
        ++m_keptRuleDepth;
        m_keptRule = CSSBodyScanner();
        return;
    case CSSBodyScanner::Effect::CloseBlock:
        m_keptRule = CSSBodyScanner();
        if (--m_keptRuleDepth == 0)
            addKeptText(m_frames.back(), m_keptRuleStart, token.end());
        return;
    case CSSBodyScanner::Effect::EndDeclaration:
    case CSSBodyScanner::Effect::Text:
        return;
    }
}

void BodyParser::read(const CSSToken &token)
{
    if (token.kind == CSSTokenKind::Whitespace)
        return;
    if (inKeptRule()) {
        readKeptRule(token);
        return;
    }
    Frame &frame = m_frames.back();
    switch (frame.scanner.feed(token.kind)) {
    case CSSBodyScanner::Effect::EndDeclaration:
        endDeclaration(frame, token);
        return;
    case CSSBodyScanner::Effect::OpenRule:
        openNestedRule(token);
        return;
    case CSSBodyScanner::Effect::CloseBlock:
        if (m_frames.size() > 1) {
            closeNestedRule(token.offset);
            return;
        }
        break; // closes nothing in the outer body: text
    case CSSBodyScanner::Effect::Text:
        break;
    }
    if (frame.declarationStart < 0) {
        // Comments and blank text before a declaration are not part of it.
        if (token.kind == CSSTokenKind::Comment) {
            frame.pending.append(m_tokenizer.textOf(token));
            return;
        }
        if (token.kind == CSSTokenKind::Other && isBlank(m_tokenizer.textOf(token)))
            return;
        frame.declarationStart = token.offset;
        frame.declarationCloses = true;
    }
    // Closed strings, comments and urls read back as one token wherever
    // they stand, escapes inside them too; a brace or semicolon inside
    // parentheses does not.
    constexpr auto bit = [](CSSTokenKind kind) { return 1u << unsigned(kind); };
    constexpr unsigned plain = bit(CSSTokenKind::Other) | bit(CSSTokenKind::Whitespace) | bit(CSSTokenKind::OpenParen)
        | bit(CSSTokenKind::CloseParen) | bit(CSSTokenKind::OpenBracket) | bit(CSSTokenKind::CloseBracket);
    constexpr unsigned closed = bit(CSSTokenKind::String) | bit(CSSTokenKind::Comment) | bit(CSSTokenKind::Url);
    if (!(bit(token.kind) & plain) && !((bit(token.kind) & closed) && token.terminated))
        frame.declarationCloses = false;
    // Within a declaration only structure counts: words and spaces up to the
    // next character that may be structure are passed over at once.
    m_tokenizer.skipPlainText();
}

BodyParser::PlainRun BodyParser::readPlainRun(qsizetype from)
{
    const char16_t *chars = m_text.utf16();
    const qsizetype size = m_text.size();
    m_declarationEnds.clear();
    std::string &groups = m_runGroups; // the closer of each group open
    groups.clear();
    qsizetype close = -1;
    qsizetype nestedBrace = -1;
    // Up to the body's closing brace, a nested rule's brace, or what the
    // tokens must read: what breaks the rules above.
    for (qsizetype i = from;; ++i) {
        // Quotes, braces, semicolons, parentheses, slashes and backslashes.
        i = CSSTokenizer::nextCandidate(m_text, i, CSSTokenizer::Spaces::Plain);
        if (i >= size)
            break;
        const char16_t c = chars[i];
        if (c == u'"' || c == u'\'') {
            // A string cut off by a line break or the end is left to the
            // tokens.
            const CSSTokenizer::StringExtent string = CSSTokenizer::string(m_text, i);
            if (!string.terminated)
                break;
            i = string.end - 1;
        } else if (c == u'(') {
            // Only a name ending in "l" may be "url".
            std::optional<CSSTokenizer::UrlExtent> url;
            if ((chars[i - 1] | 0x20) == u'l')
                url = CSSTokenizer::url(m_text, i);
            if (url) {
                if (!url->terminated)
                    break;
                i = url->end - 1;
            } else {
                groups.push_back(')');
            }
        } else if (c == u'[') {
            groups.push_back(']');
        } else if (c == u')' || c == u']') {
            // One that closes nothing open, or another's group, is text
            // the tokens read.
            if (groups.empty() || groups.back() != char(c))
                break;
            groups.pop_back();
        } else if (c == u';') {
            if (!groups.empty())
                break;
            m_declarationEnds.push_back(i);
        } else if (c == u'}') {
            if (groups.empty())
                close = i;
            break;
        } else if (c == u'/') {
            if (i + 1 < size && chars[i + 1] == u'*') {
                // A comment, closed (one left open is left to the tokens).
                const qsizetype commentEnd = CSSTokenizer::commentClose(m_text, i + 2);
                if (commentEnd < 0)
                    break;
                i = commentEnd + 1;
            }
        } else if (c == u'{') {
            // A nested rule's, unless inside a group.
            if (groups.empty())
                nestedBrace = i;
            break;
        } else { // a backslash
            break;
        }
    }

    // The last declaration, ended by the brace, is flushed as the body
    // ends, and comments after it are the rule's.
    Frame &frame = m_frames.back();
    qsizetype start = from;
    for (const qsizetype semicolon : m_declarationEnds) {
        // A comment after the semicolon on its line belongs to it; one left
        // open is the tokens' to read, with its declaration.
        qsizetype after = semicolon + 1;
        while (after < size && (chars[after] == u' ' || chars[after] == u'\t'))
            ++after;
        QStringView trailing;
        if (after + 1 < size && chars[after] == u'/' && chars[after + 1] == u'*') {
            const qsizetype commentEnd = CSSTokenizer::commentClose(m_text, after + 2);
            if (commentEnd < 0)
                return PlainRun{-1, start};
            trailing = m_text.sliced(after, commentEnd + 2 - after);
            after = commentEnd + 2;
        } else {
            after = semicolon + 1;
        }
        beginDeclaration(frame, start, semicolon);
        flushDeclaration(frame, semicolon, trailing);
        start = after;
    }
    if (close < 0)
        return PlainRun{-1, start, nestedBrace};
    beginDeclaration(frame, start, close);
    return PlainRun{close, close};
}

void BodyParser::beginDeclaration(Frame &frame, qsizetype start, qsizetype end)
{
    const char16_t *chars = m_text.utf16();
    while (start < end && CSSTokenizer::isWhitespace(chars[start]))
        ++start;
    if (start < end && (chars[start] == u'/' || chars[start] >= 0x80 || chars[start] < u' ')) {
        // What may be a comment or blank, read as the tokens are.
        CSSTokenizer tokenizer(m_text, start);
        for (; start < end; start = tokenizer.position()) {
            const CSSToken token = tokenizer.next();
            if (token.kind == CSSTokenKind::Comment)
                frame.pending.append(tokenizer.textOf(token));
            else if (token.kind != CSSTokenKind::Whitespace
                     && !(token.kind == CSSTokenKind::Other && isBlank(tokenizer.textOf(token))))
                break;
        }
    }
    if (start < end) {
        frame.declarationStart = start;
        frame.declarationCloses = true;
    }
}

qsizetype BodyParser::readBodyInOnePass(qsizetype from)
{
    const PlainRun run = readPlainRun(from);
    return run.close >= 0 ? run.close : goOnInOnePass(run);
}

Q_NEVER_INLINE void BodyParser::continueInOnePass()
{
    if (m_bodies != Bodies::PlainInOnePass)
        return;
    if (const qsizetype close = goOnInOnePass(readPlainRun(m_tokenizer.position())); close >= 0)
        m_tokenizer.setPosition(close);
}

Q_NEVER_INLINE qsizetype BodyParser::goOnInOnePass(PlainRun run)
{
    for (;; run = readPlainRun(run.resume)) {
        if (run.close >= 0 && m_frames.size() > 1) {
            // The nested rule ends; its parent's body goes on.
            closeFrame(run.close);
            --m_depth;
            run.resume = run.close + 1;
            continue;
        }
        if (run.nestedBrace >= 0) {
            // Its selector's first token that is not a comment or blank
            // begins it, as the tokens would.
            beginDeclaration(m_frames.back(), run.resume, run.nestedBrace);
            ++m_depth;
            openFrame(CSSToken{CSSTokenKind::OpenBrace, true, 0, run.nestedBrace, 1});
            run.resume = run.nestedBrace + 1;
            if (!inKeptRule())
                continue;
            m_tokenizer.setPosition(run.resume); // a rule kept as written: its tokens
            return -1;
        }
        if (run.close >= 0)
            return run.close;
        m_tokenizer.setPosition(run.resume);
        return -1;
    }
}

} // namespace velorin::model::CSSParser::detail
