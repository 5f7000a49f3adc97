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
// MaxResolvedSelectorLength, or that stands more than MaxNestingDepth rules
// deep, stays in its parent's body as written, with all that is nested in
// it. Resolved selectors grow with each level (and double with each "& &"),
// so this bounds time and memory on hostile input; a rule read keeps its
// full selector. The writer nests MaxNestingDepth rules deep, as deep as
// the parser reads rules; a rule deeper than that in a model (none is read
// so) would be written flat, with its full selector, so that what it writes
// reads back the same.
constexpr qsizetype MaxNestingDepth = 128;
constexpr qsizetype MaxResolvedSelectorLength = 8192;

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

} // namespace velorin::model::CSSNesting
