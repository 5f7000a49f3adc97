#include "DocumentParser.h"

#include "NestedAtRule.h"
#include "SelectorWhitespace.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace velorin::model::CSSParser::detail {

using platform::isSpaceOrLineBreak;

void DocumentParser::readUntil(qsizetype stop)
{
    while (m_tokenizer.position() < stop) {
        if (!readNext())
            return;
    }
}

void DocumentParser::readGuessedSectionUntil(qsizetype stop)
{
    while (m_tokenizer.position() < stop && !m_strayCloserRead) {
        if (!readNext())
            return;
    }
}

bool DocumentParser::readToStatementEnd(qsizetype stop)
{
    Q_ASSERT(m_statementEnds);
    const qsizetype known = m_statementEnds->size();
    while (m_statementEnds->size() == known) {
        if (m_tokenizer.position() >= stop || !readNext())
            return false;
    }
    return true;
}

void DocumentParser::closeAtEnd()
{
    const qsizetype end = m_text.size();
    if (m_rawMode) {
        emitRawBlock(m_statementStart, m_statementStart + rightTrimmed(m_text.sliced(m_statementStart)).size());
    } else if (m_inBody) {
        closeRule(end);
    } else if (atStatementLevel() && m_statementStart >= 0) {
        // A statement the end cut off, an at-rule's or stray text.
        emitStatement(m_statementStart + rightTrimmed(m_text.sliced(m_statementStart)).size());
    }
    if (m_mediaMode)
        keepEmptyMediaBlock(m_mediaStart + rightTrimmed(m_text.sliced(m_mediaStart)).size());
}

QList<CSSRulesetSource> DocumentParser::sourcesOf(const CSSRulesetList &rulesets, const SourceRecorder &recorded)
{
    QList<CSSRulesetSource> sources;
    sources.reserve(rulesets.size());
    for (const CSSRulesetPtr &ruleset : rulesets)
        sources.append(recorded.value(ruleset.get()));
    return sources;
}

bool DocumentParser::readNext()
{
    if (std::exchange(m_afterPlainRule, false) && openPlainRule())
        return true;
    const CSSToken token = m_tokenizer.next();
    if (token.kind == CSSTokenKind::End)
        return false;
    read(token);
    return true;
}

bool DocumentParser::openPlainRule()
{
    Q_ASSERT(!m_inBody && !m_rawMode && atStatementLevel() && m_statementStart < 0);
    const qsizetype start = m_tokenizer.position();
    if (start >= m_text.size())
        return false;
    // A visible ASCII character that begins no other statement, no
    // comment and no whitespace: the first token is a run of others.
    static constexpr auto beginsPlainSelector = [] {
        std::array<bool, 128> table{};
        for (int c = u'!'; c < 0x7f; ++c)
            table[size_t(c)] = true;
        for (const char c : {'@', '"', '\'', '{', '}', ';', '(', ')', '/', '\\'})
            table[size_t(c)] = false;
        return table;
    }();
    const char16_t first = m_text[start].unicode();
    if (first >= 0x80 || !beginsPlainSelector[first])
        return false;
    const qsizetype candidate = CSSTokenizer::nextCandidate(m_text, start, CSSTokenizer::Spaces::Plain);
    const bool nothingBefore = candidate < m_text.size() && m_text[candidate] == u'{';
    const qsizetype brace = nothingBefore ? candidate : CSSTokenizer::plainTextEnd(m_text, candidate);
    if (brace >= m_text.size() || m_text[brace] != u'{')
        return false;
    // A rule was read: no comment can become a header comment any more.
    Q_ASSERT(m_blockSeen);
    m_newlines = 0;
    beginStatement(start);
    m_tokenizer.setPosition(brace + 1);
    const CSSToken token{CSSTokenKind::OpenBrace, true, 0, brace, 1};
    if (const QStringView selector = nothingBefore ? wordsBefore(start, brace) : QStringView(); !selector.isNull()) {
        // What openBrace() finds, without looking at the words again.
        Q_ASSERT(selector == plainPrelude(brace) && selector.front() != u'@');
        ++m_depth;
        openRule(selector, QString(), token);
        return true;
    }
    openBrace(token);
    return true;
}

QStringView DocumentParser::wordsBefore(qsizetype start, qsizetype brace) const
{
    const char16_t *chars = m_text.utf16();
    qsizetype end = brace;
    while (end > start && isAsciiTrimmed(chars[end - 1]))
        --end;
    if (end == start || chars[end - 1] >= 0x7f)
        return {};
    const qsizetype size = end - start;
#if defined(__SSE2__)
    if (size <= 16 && start + 16 <= m_text.size()) {
        // One block, packed into bytes (a character above 255 becomes
        // 255, or 0 above 0x7FFF, which counts as a control character
        // and leaves the selector to plainPrelude()).
        const auto load = [chars](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i *>(chars + at));
        };
        const __m128i block = _mm_packus_epi16(load(start), load(start + 8));
        const unsigned valid = (1u << size) - 1;
        const unsigned controls =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(block, _mm_set1_epi8(0x1F)), block)));
        const unsigned spaces = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
        if ((controls & valid) || (spaces & (spaces >> 1) & valid))
            return {};
        return m_text.sliced(start, size);
    }
#endif
    for (qsizetype i = start; i < end; ++i) {
        if (chars[i] < u' ' || (chars[i] == u' ' && chars[i + 1] == u' '))
            return {};
    }
    return m_text.sliced(start, size);
}

void DocumentParser::read(const CSSToken &token)
{
    // Comments before the first block become header comments once a blank
    // line separates them from what follows at the top level. Once a
    // statement has begun they belong to it, blank lines inside it or not.
    if (m_inBody) {
        readInBody(token);
        return;
    }
    if (token.kind == CSSTokenKind::Whitespace) {
        m_newlines += token.lineFeeds;
        return;
    }
    if (m_depth == 0 && !m_rawMode && !m_mediaMode && m_statementStart < 0)
        maybeFlushHeader();
    m_newlines = 0;

    if (m_rawMode) {
        readRaw(token);
        return;
    }

    switch (token.kind) {
    case CSSTokenKind::Comment:
        // Inside an at-rule's prelude a comment is part of its text.
        if (atStatementLevel() && !preludeIsAtRule())
            m_pending.append(m_tokenizer.textOf(token));
        return;
    case CSSTokenKind::OpenBrace:
        openBrace(token);
        return;
    case CSSTokenKind::CloseBrace:
        closeBrace(token);
        return;
    case CSSTokenKind::Semicolon:
        // As in rule bodies, a semicolon inside parentheses or brackets
        // does not end the statement (url(data:…;base64,…)).
        if (atStatementLevel() && m_preludeGroups.openGroups() == 0) {
            // A statement that is not an at-rule forms nothing; it is
            // kept as written all the same, a lone ";" too.
            if (m_statementStart < 0)
                beginStatement(token.offset);
            emitStatement(token.end());
            noteStatementEnd(token.end());
        }
        return;
    case CSSTokenKind::OpenParen:
    case CSSTokenKind::CloseParen:
    case CSSTokenKind::OpenBracket:
    case CSSTokenKind::CloseBracket:
        if (atStatementLevel()) {
            m_preludeGroups.feed(token.kind);
            m_preludeHadParens =
                m_preludeHadParens || token.kind == CSSTokenKind::OpenParen || token.kind == CSSTokenKind::CloseParen;
        }
        [[fallthrough]];
    default:
        if (atStatementLevel() && m_statementStart < 0) {
            // Unicode spaces and line breaks before a statement are not
            // part of it, as the four whitespace characters are not
            // (selectors are trimmed of the same characters).
            qsizetype first = token.offset;
            while (first < token.end() && isSpaceOrLineBreak(m_text[first]))
                ++first;
            if (first < token.end())
                beginStatement(first);
        }
        // Up to the next character that may be structure, a prelude's
        // words and spaces are all one: passed over at once.
        if (m_statementStart >= 0 && atStatementLevel())
            m_tokenizer.skipPlainText();
        return;
    }
}

void DocumentParser::readRaw(const CSSToken &token)
{
    switch (token.kind) {
    case CSSTokenKind::OpenBrace:
        ++m_rawDepth;
        m_rawOpen.push_back('}');
        return;
    case CSSTokenKind::CloseBrace:
        if (m_rawOpen.back() != '}') {
            m_rawGroupsClose = false;
            m_rawOpen.erase(m_rawOpen.find_last_of('}') + 1);
        }
        m_rawOpen.pop_back();
        if (--m_rawDepth > 0)
            return;
        emitRawBlock(m_statementStart, token.end(), m_rawGroupsClose ? RawEnd::ClosingBrace : RawEnd::Other);
        m_rawMode = false;
        endStatement();
        noteStatementEnd(token.end());
        return;
    case CSSTokenKind::OpenParen:
        m_rawOpen.push_back(')');
        return;
    case CSSTokenKind::OpenBracket:
        m_rawOpen.push_back(']');
        return;
    case CSSTokenKind::CloseParen:
    case CSSTokenKind::CloseBracket:
        if (m_rawOpen.back() == (token.kind == CSSTokenKind::CloseParen ? ')' : ']'))
            m_rawOpen.pop_back();
        return;
    default:
        return;
    }
}

void DocumentParser::readInBody(const CSSToken &token)
{
    if (token.kind == CSSTokenKind::OpenBrace) {
        ++m_depth;
    } else if (token.kind == CSSTokenKind::CloseBrace) {
        if (m_depth == (m_mediaMode ? 2 : 1)) {
            endRule(token.offset);
            return;
        }
        --m_depth;
    }
    m_body.read(token);
}

void DocumentParser::openRule(QStringView selector, QString held, const CSSToken &brace)
{
    // A block with no selector keeps its text from here on.
    m_ruleStart = m_statementStart >= 0 ? m_statementStart : brace.offset;
    if (m_sources) {
        m_ruleSource = CSSRulesetSource();
        std::tie(m_ruleSource.selectorStart, m_ruleSource.selectorEnd) =
            trimmedRange(m_text, m_ruleStart, brace.offset);
        m_ruleSource.bodyStart = brace.end();
    }
    m_selector = std::move(held);
    m_selectorView = m_selector.isNull() ? selector : QStringView(m_selector);
    m_selectorPlace.reset();
    m_body.placeLeadingComments(m_pending);
    if (m_body.readsPlaces()) {
        // A selector that stands in the text as it is read is kept as
        // its place there, as the declarations are. A view of the text
        // is the prelude trimmed already.
        std::pair<qsizetype, qsizetype> place;
        if (m_selector.isNull() && !selector.isNull()) {
            const qsizetype viewStart = selector.data() - m_text.data();
            place = {viewStart, viewStart + selector.size()};
        } else {
            place = trimmedRange(m_text, m_ruleStart, brace.offset);
        }
        const auto [start, end] = place;
        const QStringView read = m_text.sliced(start, end - start);
        const bool sameView = m_selectorView.data() == read.data() && m_selectorView.size() == read.size();
        if (sameView || m_selectorView == read) {
            const qsizetype utf8Start = m_body.utf8At(start);
            const qsizetype utf8Size = m_body.utf8At(end) - utf8Start;
            // A selector in normal form (see plainPrelude()) holds no
            // brace, semicolon, comment or escape left waiting, and its
            // strings close, as does a url the brace follows; with no
            // parenthesis, and its brackets paired (or it would not
            // stand as read), nothing is left open.
            const bool closes = m_selector.isNull() && !selector.isNull() && !m_preludeHadParens;
            if (utf8Size <= CSSRuleset::ReadSelectorSizeMax) {
                m_selectorPlace = SelectorPlace{quint32(utf8Start), quint32(utf8Size), utf8Size == end - start, closes};
            }
        }
    }
    m_inBody = true;
    m_body.begin(m_selector, m_selectorView, m_mediaMode ? &m_mediaCondition : &m_noCondition);
    endStatement();
    if (m_bodies == Bodies::PlainInOnePass) {
        // Most bodies hold declarations alone: the first run reads them
        // to the rule's end.
        const qsizetype close = m_body.readBodyInOnePass(brace.end());
        if (close >= 0) {
            endRule(close);
            // The whitespace after the rule, as read() takes its token.
            const char16_t *chars = m_text.utf16();
            qsizetype next = close + 1;
            for (; next < m_text.size() && CSSTokenizer::isWhitespace(chars[next]); ++next)
                m_newlines += chars[next] == u'\n';
            m_tokenizer.setPosition(next);
            m_afterPlainRule = true;
        }
    }
}

void DocumentParser::endRule(qsizetype close)
{
    closeRule(close);
    --m_depth;
    m_newlines = 0;
    noteStatementEnd(close + 1);
}

QStringView DocumentParser::plainPrelude(qsizetype end) const
{
    if (m_statementStart < 0 || m_preludeGroups.openGroups() > 0)
        return {};
    const QStringView text = quickTrimmed(m_text.sliced(m_statementStart, end - m_statementStart));
    return CSSNesting::isNormal(text) ? text : QStringView();
}

QString DocumentParser::prelude(qsizetype end, QStringList *atRuleComments) const
{
    if (m_statementStart < 0)
        return {};
    QStringList dropped;
    QString text = CSSNesting::normalizeWhitespace(m_text.sliced(m_statementStart, end - m_statementStart),
                                                   CSSNesting::Comments::Drop, CSSNesting::StrayBraces::Drop, &dropped);
    if (atRuleComments && preludeIsAtRule())
        *atRuleComments = std::move(dropped);
    if (m_preludeGroups.openGroups() > 0)
        text = CSSNesting::closeGroups(std::move(text));
    return text;
}

void DocumentParser::openBrace(const CSSToken &brace)
{
    ++m_depth;
    QStringList atRuleComments;
    if ((m_mediaMode && m_depth == 2) || (!m_mediaMode && m_depth == 1)) {
        // Most selectors stand in the text as they are read.
        const QStringView selector = plainPrelude(brace.offset);
        if (!selector.isEmpty() && selector.front() != u'@') {
            openRule(selector, QString(), brace);
            return;
        }
    }
    if (m_mediaMode && m_depth == 2) {
        QString text = prelude(brace.offset, &atRuleComments);
        holdPending(std::move(atRuleComments));
        openRule(text, std::move(text), brace);
    } else if (!m_mediaMode && m_depth == 1) {
        QString text = prelude(brace.offset, &atRuleComments);
        if (CSSNesting::isMediaPrelude(text)) {
            m_mediaStart = m_statementStart;
            m_mediaPending = m_pending.size();
            m_mediaRulesets = m_rulesets.size();
            holdPending(std::move(atRuleComments));
            m_mediaMode = true;
            m_mediaCondition = CSSNesting::mediaConditionOf(text);
            endStatement();
        } else if (text.startsWith(u'@')) {
            // Any other at-rule is kept verbatim from its "@" through the
            // brace that closes its block, comments included.
            --m_depth;
            m_rawMode = true;
            m_rawDepth = 1;
            m_rawOpen.assign(1, '}');
            m_rawGroupsClose = m_preludeGroups.openGroups() == 0;
        } else {
            openRule(text, std::move(text), brace);
        }
    }
}

void DocumentParser::closeBrace(const CSSToken &brace)
{
    // Rule bodies are read by readInBody(); here a "}" can only end an
    // @media block, or close nothing at the top level.
    if (m_mediaMode && m_depth == 1) {
        // Text in the block that no "{" or ";" ended is kept in it.
        if (m_statementStart >= 0)
            emitStatement(m_statementStart
                          + rightTrimmed(m_text.sliced(m_statementStart, brace.offset - m_statementStart)).size());
        keepEmptyMediaBlock(brace.end());
        m_mediaMode = false;
        m_mediaCondition.reset();
        endStatement();
        --m_depth;
        noteStatementEnd(brace.end());
        return;
    }
    // A "}" that closes nothing ends the text before it that formed no
    // rule, and is kept as written with it: a browser skips it, an
    // editor must not drop it.
    m_strayCloserRead = true;
    if (m_statementStart < 0)
        beginStatement(brace.offset);
    emitStatement(brace.end());
    noteStatementEnd(brace.end());
}

void DocumentParser::emitStatement(qsizetype end)
{
    if (!preludeIsAtRule())
        dropPendingFrom(m_statementPending);
    emitRawBlock(m_statementStart, end);
    endStatement();
}

void DocumentParser::keepEmptyMediaBlock(qsizetype end)
{
    if (m_rulesets.size() != m_mediaRulesets)
        return;
    dropPendingFrom(m_mediaPending);
    emitRawBlock(m_mediaStart, end, RawEnd::Other, Condition::None);
}

void DocumentParser::noteStatementEnd(qsizetype end)
{
    if (m_statementEnds && !m_inBody && !m_rawMode && !m_mediaMode && m_depth == 0 && m_statementStart < 0
        && m_pending.isEmpty() && m_blockSeen) {
        m_statementEnds->append(StatementEnd{end, m_rulesets.size()});
    }
}

void DocumentParser::closeRule(qsizetype bodyEnd)
{
    BodyParser::Result &result = m_bodyResult;
    m_body.finish(bodyEnd, result);
    m_inBody = false;
    endStatement();
    if (m_selectorView.isEmpty()) {
        // A block without a selector forms no rule, but it is kept as
        // written, so that saving loses none of its text: a "{" typed
        // above other rules opens one that holds all of them until it
        // is closed.
        const qsizetype end =
            bodyEnd < m_text.size() ? bodyEnd + 1 : m_ruleStart + rightTrimmed(m_text.sliced(m_ruleStart)).size();
        emitRawBlock(m_ruleStart, end);
        return;
    }
    CSSRulesetPtr ruleset;
    if (result.block && m_selectorPlace) {
        ruleset = m_body.makeRule(result.block.release(), m_selectorPlace->start, m_selectorPlace->size,
                                  m_selectorPlace->ascii, m_selectorPlace->closes);
    } else {
        if (m_selector.isNull())
            m_selector = result.selector.isNull() ? m_selectorView.toString() : std::move(result.selector);
        ruleset = m_body.makeRule(std::move(m_selector), std::move(result.properties));
        if (result.block)
            ruleset->setReadDeclarations(result.block.release());
    }
    m_selector.clear();
    m_selectorView = QStringView();
    if (m_mediaMode)
        ruleset->setReadMediaQuery(m_body.sharedMedia(m_mediaCondition));
    if (!result.footer.isEmpty())
        ruleset->setFooterComments(std::move(result.footer));
    takePendingComments(*ruleset, result.blockKeepsLeading);
    if (m_sources) {
        m_ruleSource.bodyEnd = bodyEnd;
        m_ruleSource.declarationStarts = std::move(result.declarationStarts);
        m_sources->insert(ruleset.get(), std::move(m_ruleSource));
    }
    m_rulesets.append(std::move(ruleset));
    m_rulesets.append(result.nested);
}

void DocumentParser::takePendingComments(CSSRuleset &ruleset, bool kept)
{
    m_blockSeen = true;
    if (m_pending.isEmpty())
        return; // a new ruleset has none
    if (!kept)
        ruleset.setLeadingComments(textsOf(m_pending));
    clearPending();
}

void DocumentParser::emitRawBlock(qsizetype from, qsizetype end, RawEnd how, Condition condition)
{
    CSSRulesetPtr ruleset = m_body.makeRule(QString(), QList<CSSProperty>());
    if (SourceText *source = m_body.source()) {
        const qsizetype utf8Start = m_body.utf8At(from);
        const qsizetype utf8Size = m_body.utf8At(end) - utf8Start;
        ruleset->setReadRawBlock(source, quint32(utf8Start), quint32(utf8Size), utf8Size == end - from,
                                 how == RawEnd::ClosingBrace);
    } else {
        ruleset->setRawBlock(m_text.sliced(from, end - from).toString());
    }
    // A statement inside an @media block ("@layer a;", "@import …;")
    // holds under its condition and is written back inside the block.
    if (m_mediaMode && condition == Condition::OfMediaBlock)
        ruleset->setMediaQuery(m_body.sharedMedia(m_mediaCondition));
    takePendingComments(*ruleset);
    m_rulesets.append(std::move(ruleset));
}

void DocumentParser::maybeFlushHeader()
{
    if (m_newlines >= 2 && !m_blockSeen && !m_pending.isEmpty()) {
        m_header.append(textsOf(m_pending));
        clearPending();
    }
}

} // namespace velorin::model::CSSParser::detail
