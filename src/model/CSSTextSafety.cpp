#include "CSSTextSafety.h"

#include "CSSTokenizer.h"

namespace velorin::model {

bool changesStructureWhenWritten(QStringView text)
{
    CSSTokenizer tokenizer(text);
    int parens = 0;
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
            ++parens;
            break;
        case CSSTokenKind::CloseParen:
            parens = qMax(0, parens - 1);
            break;
        case CSSTokenKind::OpenBrace:
        case CSSTokenKind::CloseBrace:
        case CSSTokenKind::Semicolon:
            if (parens == 0)
                return true;
            break;
        case CSSTokenKind::Other:
            if (token.end() == text.size() && endsWithUnpairedBackslash(tokenizer.textOf(token)))
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

} // namespace velorin::model
