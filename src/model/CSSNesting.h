#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// Selector and media-condition text rules shared by the parser and the writer,
// so that what the writer nests is exactly what the parser un-nests.
namespace velorin::model::CSSNesting {

// A nested rule deeper than MaxNestingDepth rules, or whose resolved
// selector would be longer than MaxResolvedSelectorLength, stands alone: its
// selector is its own text, with no parent selector put in front. Resolved
// selectors grow with each level (and double with each "& &"), so this bounds
// time and memory on hostile input. The writer nests no deeper and no longer,
// so what it writes reads back the same.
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

// The parts of a selector or media-query list, split at the commas that stand
// outside parentheses, brackets and strings, each trimmed of spaces.
QList<QStringView> splitList(QStringView list);

// The full selector of a rule written nested under parent: every "&" of a
// part stands for the parent; a part without "&" is a descendant of it. A
// parent list stands for each of its selectors ("h1, h2" and "&:hover" give
// "h1:hover, h2:hover").
QString desugar(QStringView nestedSelector, QStringView parent);

// The nested selector text that desugar() turns into childSelector, part by
// part; a part that has no nested form is kept as it is.
QString nestedForm(QStringView childSelector, QStringView parent);

// The nested form of childSelector under parent when it reads back exactly:
// inside parent's block it is read as childSelector again. Nothing when some
// part has no such form; then the rule is written flat.
std::optional<QString> exactNestedForm(QStringView childSelector, QStringView parent);

// The media condition of a nested @media block (inner) inside a rule that
// already has the condition outer.
QString combineMediaConditions(const std::optional<QString> &outer, QStringView inner);

// True when a prelude names an @media block (the keyword in any case).
bool isMediaPrelude(QStringView prelude);

// The condition of an @media prelude, or nothing when it is empty.
std::optional<QString> mediaConditionOf(QStringView prelude);

} // namespace velorin::model::CSSNesting
