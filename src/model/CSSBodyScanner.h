#pragma once

// The brace, bracket and parenthesis state of a rule body read token by
// token: its own type, apart from the tokenizer, because the parser and the
// writer each keep one while they walk a body. Header only, as it is fed
// every token of a body.

#include "CSSTokenizer.h"

#include <QLatin1Char>
#include <QString>

#include <string>

namespace velorin::model {

// How tokens act inside a rule body, where declarations and nested rules
// alternate. Parentheses and brackets open groups, each closed only by its
// own closer (a ")" inside "[…" is text); groups protect semicolons and
// braces; a brace inside a group opens a block that stays text, with
// everything in it, up to its matching "}" (url(data:…<style>a{b:c}</style>)).
// The parser, and the writer when it checks that a text will read back
// whole, follow the same rules.
class CSSBodyScanner
{
public:
    enum class Effect {
        Text,           // part of the current declaration or selector
        EndDeclaration, // a ";" that ends the declaration
        OpenRule,       // a "{" that opens a nested rule
        CloseBlock,     // a "}" that closes the block being read
    };
    enum class NestedRules { Allowed, AsText };

    Effect feed(CSSTokenKind kind, NestedRules nestedRules = NestedRules::Allowed)
    {
        if (m_braces > 0) {
            if (kind == CSSTokenKind::OpenBrace)
                ++m_braces;
            else if (kind == CSSTokenKind::CloseBrace)
                --m_braces;
            return Effect::Text;
        }
        switch (kind) {
        case CSSTokenKind::OpenParen:
            m_groups.push_back(')');
            return Effect::Text;
        case CSSTokenKind::OpenBracket:
            m_groups.push_back(']');
            return Effect::Text;
        case CSSTokenKind::CloseParen:
            closeGroup(')');
            return Effect::Text;
        case CSSTokenKind::CloseBracket:
            closeGroup(']');
            return Effect::Text;
        case CSSTokenKind::OpenBrace:
            if (!m_groups.empty() || nestedRules == NestedRules::AsText) {
                ++m_braces;
                return Effect::Text;
            }
            return Effect::OpenRule;
        case CSSTokenKind::CloseBrace:
            return Effect::CloseBlock;
        case CSSTokenKind::Semicolon:
            return m_groups.empty() ? Effect::EndDeclaration : Effect::Text;
        default:
            return Effect::Text;
        }
    }

    // Parentheses and brackets not yet closed.
    qsizetype openGroups() const { return qsizetype(m_groups.size()); }
    int openBraces() const { return m_braces; }
    // What closes the groups open, innermost first.
    QString groupClosers() const
    {
        QString closers;
        closers.reserve(qsizetype(m_groups.size()));
        for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
            closers += QLatin1Char(*it);
        return closers;
    }

private:
    void closeGroup(char closer)
    {
        if (!m_groups.empty() && m_groups.back() == closer)
            m_groups.pop_back();
    }

    std::string m_groups; // the closer of each group open, innermost last
    int m_braces = 0;     // braces opened as text, not yet closed
};

} // namespace velorin::model
