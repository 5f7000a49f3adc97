#pragma once

#include "model/CSSRuleset.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace velorin::canvas {

// The Rulesets tab's filter text, prepared once to be tested against every
// ruleset of a file on each keystroke.
//
// A ruleset matches when the query occurs, ignoring letter case as
// QStringView::contains(Qt::CaseInsensitive) does (each UTF-16 unit
// compared by its simple case folding, diacritics kept), in its selector,
// its media condition, or the name or value of one of its declarations,
// each taken exactly as stored; never across two of them.
//
// The texts a ruleset still holds as places in its file's UTF-8 text, all
// ASCII, are searched there without a string made of them: a run of
// declarations at once, a match then counting only inside one name or one
// value. An ASCII character folds to an ASCII one, so such a text can only
// hold a query whose units all fold to ASCII, compared byte by byte with
// the text lower-cased.
class RulesetSearch
{
public:
    // query: already trimmed, not empty; viewed, so it must outlive the
    // search.
    explicit RulesetSearch(QStringView query);

    QStringView query() const { return m_query; }
    bool matches(const model::CSSRuleset &ruleset) const;

    // For texts kept lower-cased, one after another with a NUL after each
    // (see RulesetSearchIndex): where the query first occurs in them from
    // from on; -1 when it does not. Only for a query that
    // searchesFoldedText(): one without a NUL, which could match across two
    // texts.
    bool searchesFoldedText() const { return m_searchesFoldedText; }
    qsizetype findInFoldedText(const char *texts, qsizetype size, qsizetype from) const;

private:
    bool occursIn(QStringView text) const;
    // For ASCII text only.
    bool occursInAscii(const char *text, qsizetype size) const;
    bool matchesDeclarations(const model::CSSRuleset &ruleset) const;
    // The media condition last searched and whether it held the query:
    // consecutive rulesets of one @media block share their condition.
    bool matchesMedia(const QString &condition) const;

    QStringView m_query;
    // The query's units folded, when every one folds to ASCII; empty
    // otherwise (no ASCII text can then hold it).
    QByteArray m_asciiFolded;
    bool m_searchesFoldedText = true;
    mutable const QChar *m_lastMedia = nullptr;
    mutable qsizetype m_lastMediaSize = -1;
    mutable bool m_lastMediaMatched = false;
};

} // namespace velorin::canvas
