#include "CSSTextSafety.h"

#include "CSSTokenizer.h"

namespace velorin::model {

bool changesStructureWhenWritten(QStringView text, TextRole role)
{
    // The parser splits a declaration at its first colon, wherever it stands.
    if (role == TextRole::PropertyName && text.contains(u':'))
        return true;

    CSSBodyScanner groups; // parentheses and brackets; braces are counted here
    int textBraces = 0;    // braces opened inside groups of a value
    CSSTokenizer tokenizer(text);
    for (CSSToken token = tokenizer.next(); token.kind != CSSTokenKind::End; token = tokenizer.next()) {
        switch (token.kind) {
        case CSSTokenKind::Comment:
        case CSSTokenKind::String:
            // An unclosed string ends before a line break, so one can be open
            // in the middle of the text too.
            if (!token.terminated)
                return true;
            break;
        case CSSTokenKind::OpenParen:
        case CSSTokenKind::CloseParen:
        case CSSTokenKind::OpenBracket:
        case CSSTokenKind::CloseBracket:
            if (textBraces == 0)
                groups.feed(token.kind);
            break;
        case CSSTokenKind::Semicolon:
            if (groups.openGroups() == 0)
                return true;
            break;
        case CSSTokenKind::OpenBrace:
            // In a rule body a brace inside a group opens a block that stays
            // text up to its matching "}" (url(data:…{…})).
            if (role != TextRole::PropertyValue || groups.openGroups() == 0)
                return true;
            ++textBraces;
            break;
        case CSSTokenKind::CloseBrace:
            // Anything but the end of such a block closes the rule's.
            if (role != TextRole::PropertyValue || textBraces == 0)
                return true;
            --textBraces;
            break;
        case CSSTokenKind::Other:
            if (token.end() == text.size() && endsWithUnpairedBackslash(tokenizer.textOf(token)))
                return true;
            break;
        default:
            break;
        }
    }
    // A name is read up to its colon: a group left open in it would hold
    // the colon the writer puts after it.
    return textBraces > 0 || (role == TextRole::PropertyName && groups.openGroups() > 0);
}

} // namespace velorin::model
