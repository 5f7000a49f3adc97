#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

#include <optional>

// Selector and media-condition text rules shared by the parser and the writer,
// so that what the writer nests is exactly what the parser un-nests.
namespace velorin::model::CSSNesting {

// A nested rule whose resolved selector would be longer than
// MaxResolvedSelectorLength stays in its parent's body as written, with all
// that is nested in it. Resolved selectors grow with each level (and double
// with each "& &"), so this bounds time and memory on hostile input; however
// deep, a rule keeps its full selector. The writer nests no deeper than
// MaxNestingDepth rules: a rule deeper than that is written flat, with its
// full selector, and no longer than the limit, so what it writes reads back
// the same.
constexpr qsizetype MaxNestingDepth = 128;
constexpr qsizetype MaxResolvedSelectorLength = 8192;

enum class Comments { Keep, Drop };
enum class StrayBraces { Keep, Drop };

// Each run of space, tab, CR and LF becomes one space, then spaces and line
// breaks are trimmed from both ends. Strings and escapes are copied as they are; a string that a
// line break cut off gets its closing quote, and a backslash left at the end
// escapes a space. Dropped comments are appended to droppedComments when it is
// given.
QString normalizeWhitespace(QStringView text, Comments comments, StrayBraces strayBraces,
                            QStringList *droppedComments = nullptr);

// text with the parentheses and brackets (and a url) it leaves open closed at
// its end, as the writer closes a selector or media condition. A prelude at
// the top level can leave them open where its "{" stands, since groups do not
// protect braces there; closed when read, it resolves the rules nested in it
// the same way on every read.
QString closeGroups(QString text);

// Whether normalizeWhitespace() gives text itself, whichever comments and
// braces it drops, told quickly for the common text and without a copy;
// false may also mean that it could not tell.
bool isNormal(QStringView text);

// The parts of a selector or media-query list, split at the commas that stand
// outside parentheses, brackets and strings, each trimmed of spaces.
QList<QStringView> splitList(QStringView list);

// A parent selector as desugar() reads it: its parts, and which of them are
// joined to a nested part as they stand. A rule with several rules nested
// in it reads it once for all of them. Views its text, which must outlive it.
class ParentSelector
{
public:
    explicit ParentSelector(QStringView text);

    QStringView text() const { return m_text; }
    // Its parts, as splitList() gives them, and for each whether it is
    // joined to a nested part as it stands.
    const QVarLengthArray<QStringView, 8> &parts() const { return m_parts; }
    const QVarLengthArray<bool, 8> &partsFinished() const { return m_partsFinished; }

private:
    friend QString desugar(QStringView nestedSelector, const ParentSelector &parent, QStringView *nestedForm);

    QStringView m_text;
    QVarLengthArray<QStringView, 8> m_parts;
    QVarLengthArray<bool, 8> m_partsFinished;
    bool m_plain = false;   // no string, escape, comma, "&", line break or double space
    bool m_trimmed = false; // nothing to trim at either end
};

// The full selector of a rule written nested under parent: every "&" of a
// part stands for the parent; a part without "&" is a descendant of it. A
// parent list stands for each of its selectors ("h1, h2" and "&:hover" give
// "h1:hover, h2:hover").
// nestedForm, when given, is set to ownNestedForm() of the result, or a
// null view where this cannot tell on the way.
QString desugar(QStringView nestedSelector, const ParentSelector &parent, QStringView *nestedForm = nullptr);
QString desugar(QStringView nestedSelector, QStringView parent, QStringView *nestedForm = nullptr);

// The nested selector text that desugar() turns into childSelector, part by
// part; a part that has no nested form is kept as it is.
QString nestedForm(QStringView childSelector, QStringView parent);

// The nested form of childSelector under parent when it reads back exactly:
// inside parent's block it is read as childSelector again. Nothing when some
// part has no such form; then the rule is written flat.
std::optional<QString> exactNestedForm(QStringView childSelector, QStringView parent);

// What exactNestedForm(resolved, parent) gives, where resolved is
// desugar(nested, parent), for the common nested selectors it is quick to
// tell for: nested itself (".item", "> li", "&:hover", "&") or the part
// after "& " ("& > li" gives "> li"), when resolved is each parent selector
// followed by them. A null view when this cannot tell. For the parser,
// which keeps the form so that the writer need not look for it; a null view
// costs only that look. desugar() tells the same on the way.
QStringView ownNestedForm(QStringView nested, QStringView parent, QStringView resolved);

// desugar() when its result is at most MaxResolvedSelectorLength long;
// nothing otherwise. A result far too long is recognised before it is built.
std::optional<QString> boundedDesugar(QStringView nestedSelector, const ParentSelector &parent,
                                      QStringView *nestedForm = nullptr);
std::optional<QString> boundedDesugar(QStringView nestedSelector, QStringView parent,
                                      QStringView *nestedForm = nullptr);

// The media condition of a nested @media block (inner) inside a rule that
// already has the condition outer: both must hold. Each query of one list is
// joined with each of the other by " and ", a side put in parentheses where
// it holds "or" or "not". Nothing when some pair cannot be joined into one
// query of the same meaning (a media type on the inner side, "not" before a
// media type, two media types, text that is no media query).
std::optional<QString> combineMediaConditions(const std::optional<QString> &outer, QStringView inner);

// The condition inner of an @media block for which
// combineMediaConditions(outer, inner) gives combined; nothing when there is
// none this can find.
std::optional<QString> innerMediaCondition(const std::optional<QString> &outer, QStringView combined);

// What an at-rule block written inside a rule does to the declarations and
// rules in it, which stay the rule's own: an @media block adds its condition
// to the rule's media condition when the two combine; any other conditional
// or grouping block (@supports, @container, @layer, @scope,
// @starting-style), and an @media block whose condition does not combine,
// encloses them as written.
struct NestedAtRule
{
    std::optional<QString> media;     // the media condition inside the block
    std::optional<QString> enclosing; // the prelude that encloses them, if any
};

// How a block with this prelude (normalised, comments taken out), written
// inside a rule whose media condition is outerMedia, is read; nothing when
// the prelude is no such at-rule, so that it is a selector.
std::optional<NestedAtRule> nestedAtRule(QStringView prelude, const std::optional<QString> &outerMedia);

// True when a prelude names an @media block (the keyword in any case).
bool isMediaPrelude(QStringView prelude);

// The condition of an @media prelude, or nothing when it is empty.
std::optional<QString> mediaConditionOf(QStringView prelude);

} // namespace velorin::model::CSSNesting
