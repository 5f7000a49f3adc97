#include "KeptTextWriter.h"

#include "CSSBodyScanner.h"
#include "CSSTextSafety.h"
#include "TextBuffer.h"

#include <algorithm>
#include <string>
#include <vector>

namespace velorin::model::CSSWriter::detail {

KeptTextEnd writeKeptText(TextBuffer &out, QStringView text, KeptTextPlace place)
{
    KeptTextEnd end;
    // What closes each brace and group open, innermost last; 't' stands for
    // a brace opened inside a group, text up to its matching "}" (see below).
    std::string open;
    const auto inGroup = [&] { return !open.empty() && (open.back() == ')' || open.back() == ']'); };
    CSSToken last; // the last token that is not whitespace
    qsizetype copied = 0;
    const auto closeGroupsAt = [&](qsizetype offset) {
        out += text.sliced(copied, offset - copied);
        copied = offset;
        while (inGroup()) {
            out += char16_t(open.back());
            open.pop_back();
        }
    };
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace)
            continue;
        // A brace opened inside a group of a body is text up to its
        // matching "}", whatever stands in it, as the reader reads it: a
        // closer written inside would be new text there, and could make
        // what read as text read back as a rule.
        if (!open.empty() && open.back() == 't') {
            if (token.kind == CSSTokenKind::OpenBrace)
                open.push_back('t');
            else if (token.kind == CSSTokenKind::CloseBrace)
                open.pop_back();
            last = token;
            continue;
        }
        switch (token.kind) {
        case CSSTokenKind::OpenBrace:
            // At the top level the first brace opens the block, whatever
            // groups its prelude leaves open. Everywhere else, a body's
            // rules hold: a brace inside a group is text.
            if (place == KeptTextPlace::TopLevel && !end.sawOpenBrace) {
                closeGroupsAt(token.offset);
            } else if (inGroup()) {
                open.push_back('t');
                break;
            }
            end.sawOpenBrace = true;
            open.push_back('}');
            break;
        case CSSTokenKind::OpenParen:
            open.push_back(')');
            break;
        case CSSTokenKind::OpenBracket:
            open.push_back(']');
            break;
        case CSSTokenKind::CloseParen:
        case CSSTokenKind::CloseBracket:
            if (!open.empty() && open.back() == (token.kind == CSSTokenKind::CloseParen ? ')' : ']'))
                open.pop_back();
            break;
        case CSSTokenKind::CloseBrace:
            if (inGroup())
                closeGroupsAt(token.offset);
            if (!open.empty())
                open.pop_back();
            break;
        default:
            break;
        }
        last = token;
    }
    out += text.sliced(copied);
    out += lexicalClosers(text, last);
    end.last = last.kind;
    end.groupsOpen = std::any_of(open.begin(), open.end(), [](char closer) { return closer == ')' || closer == ']'; });
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        if (*it == '}' || *it == 't')
            out += u"\n}";
        else
            out += char16_t(*it);
    }
    return end;
}

void writeRawBlock(TextBuffer &out, const QString &raw, int level, AfterStatement after)
{
    if (!raw.isEmpty())
        writeIndent(out, level);
    const KeptTextEnd end = writeKeptText(out, raw, KeptTextPlace::TopLevel);
    if (after == AfterStatement::MoreOfItsBlock && !end.sawOpenBrace && end.last != CSSTokenKind::CloseBrace
        && (end.last != CSSTokenKind::Semicolon || end.groupsOpen)) {
        out += u';';
    }
}

bool isKeptRule(QStringView text)
{
    CSSTokenizer tokenizer(text);
    std::vector<CSSBodyScanner> blocks(1);
    bool opened = false;
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        if (token.kind == CSSTokenKind::Whitespace)
            continue;
        if (opened && blocks.size() == 1)
            return false; // text after the rule's end
        switch (blocks.back().feed(token.kind)) {
        case CSSBodyScanner::Effect::OpenRule:
            opened = true;
            blocks.emplace_back();
            break;
        case CSSBodyScanner::Effect::CloseBlock:
            if (blocks.size() == 1)
                return false;
            blocks.pop_back();
            break;
        case CSSBodyScanner::Effect::EndDeclaration:
            if (!opened)
                return false;
            break;
        case CSSBodyScanner::Effect::Text:
            break;
        }
    }
    return opened;
}

} // namespace velorin::model::CSSWriter::detail
