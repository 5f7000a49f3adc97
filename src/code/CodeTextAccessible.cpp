#include "CodeTextAccessible.h"

#include "CodeTextView.h"
#include "LineFeedText.h"
#include "TextMotion.h"
#include "TextStore.h"

#include <QAccessible>
#include <QScrollBar>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>
#include <optional>

namespace velorin::code {

namespace {

// How far from the offset asked about a character, word or sentence is
// looked for, either way: boundaries are found over that stretch of its
// line only, so a line of megabytes costs no more than a short one. A word
// or sentence longer than this is cut at its edge.
constexpr qsizetype boundaryReach = 1024;

// The longest text that the Value text gives whole.
constexpr qsizetype valueTextLimit = 64 * 1024;

void (*testSink)(QAccessibleEvent *event) = nullptr;

// A run of characters, [start, end).
struct Span
{
    qsizetype start = 0;
    qsizetype end = 0;
};

// The line with its line break (the last line has none).
Span lineSpan(const TextStore &store, qsizetype line)
{
    const qsizetype start = store.lineStart(line);
    const qsizetype end = line + 1 < store.lineCount() ? store.lineStart(line + 1) : store.length();
    return {start, end};
}

// The item of the finder's kind that holds the character at offset (below
// the length): from the nearest start or end of an item at or before it to
// the next one after it, as Qt's own text interfaces find them. Runs of
// spaces and punctuation between words are items too.
Span itemAround(const TextStore &store, QTextBoundaryFinder::BoundaryType type, qsizetype offset)
{
    const Span line = lineSpan(store, store.lineAt(offset));
    const qsizetype windowStart = std::max(line.start, offset - boundaryReach);
    const qsizetype windowEnd = std::min(line.end, offset + boundaryReach + 1);
    const QString characters = store.text(windowStart, windowEnd - windowStart);
    const qsizetype size = characters.size();

    QTextBoundaryFinder finder(type, characters);
    const auto atItemEdge = [&finder] {
        return finder.boundaryReasons().testAnyFlags(QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem);
    };

    const qsizetype at = offset - windowStart;
    qsizetype start = at;
    finder.setPosition(at);
    if (!finder.isAtBoundary() || !atItemEdge()) {
        qsizetype previous = 0;
        while ((previous = finder.toPreviousBoundary()) > 0 && !atItemEdge()) { }
        start = std::max<qsizetype>(previous, 0);
    }

    qsizetype end = size;
    finder.setPosition(at);
    for (qsizetype next = finder.toNextBoundary(); next > 0 && next < size; next = finder.toNextBoundary()) {
        if (atItemEdge()) {
            end = next;
            break;
        }
    }
    return {windowStart + start, windowStart + end};
}

std::optional<QTextBoundaryFinder::BoundaryType> finderType(QAccessible::TextBoundaryType boundary)
{
    switch (boundary) {
    case QAccessible::CharBoundary:
        return QTextBoundaryFinder::Grapheme;
    case QAccessible::WordBoundary:
        return QTextBoundaryFinder::Word;
    case QAccessible::SentenceBoundary:
        return QTextBoundaryFinder::Sentence;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
        break;
    }
    return std::nullopt;
}

bool isLineBoundary(QAccessible::TextBoundaryType boundary)
{
    return boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary;
}

// The item at offset (0 to the length): none for a character, word or
// sentence at the end of the text.
std::optional<Span> itemAt(const TextStore &store, QAccessible::TextBoundaryType boundary, qsizetype offset)
{
    if (isLineBoundary(boundary))
        return lineSpan(store, store.lineAt(offset));
    if (boundary == QAccessible::NoBoundary)
        return Span{0, store.length()};
    if (offset >= store.length())
        return std::nullopt;
    if (boundary == QAccessible::WordBoundary) {
        // Words as the caret moves by them: CSS identifiers and numbers with
        // their units, and the runs between them.
        const auto [start, end] = readingWordAt(store, offset);
        return Span{start, end};
    }
    return itemAround(store, *finderType(boundary), offset);
}

std::optional<Span> itemBefore(const TextStore &store, QAccessible::TextBoundaryType boundary, qsizetype offset)
{
    if (isLineBoundary(boundary)) {
        const qsizetype line = store.lineAt(offset);
        return line > 0 ? std::optional(lineSpan(store, line - 1)) : std::nullopt;
    }
    if (boundary == QAccessible::NoBoundary)
        return std::nullopt;
    const std::optional<Span> at = itemAt(store, boundary, offset);
    const qsizetype start = at ? at->start : store.length();
    return start > 0 ? itemAt(store, boundary, start - 1) : std::nullopt;
}

std::optional<Span> itemAfter(const TextStore &store, QAccessible::TextBoundaryType boundary, qsizetype offset)
{
    if (isLineBoundary(boundary)) {
        const qsizetype line = store.lineAt(offset);
        return line + 1 < store.lineCount() ? std::optional(lineSpan(store, line + 1)) : std::nullopt;
    }
    if (boundary == QAccessible::NoBoundary)
        return std::nullopt;
    const std::optional<Span> at = itemAt(store, boundary, offset);
    if (!at || at->end >= store.length())
        return std::nullopt;
    return itemAt(store, boundary, at->end);
}

int toInt(qsizetype value)
{
    return int(std::min<qsizetype>(value, std::numeric_limits<int>::max()));
}

// Offsets at the interface are code points, as AT-SPI clients count
// characters; the store's are UTF-16 units. These two convert at the
// boundary, each a binary search (nothing in a text without characters
// outside the Basic Multilingual Plane).
int toOffset(const TextStore &store, qsizetype position)
{
    return toInt(store.codePointsBefore(std::clamp<qsizetype>(position, 0, store.length())));
}

qsizetype toPosition(const TextStore &store, qsizetype offset)
{
    return store.positionOfCodePoint(std::clamp<qsizetype>(offset, 0, store.codePointCount()));
}

// The position of an offset asked about (-1 stands for the length); none
// for one outside the text.
std::optional<qsizetype> positionOfOffset(const TextStore &store, int offset)
{
    if (offset == -1)
        return store.length();
    if (offset < 0 || offset > store.codePointCount())
        return std::nullopt;
    return toPosition(store, offset);
}

QAccessibleInterface *makeInterface(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<CodeTextView *>(object))
        return new CodeTextAccessible(view);
    return nullptr;
}

} // namespace

void CodeTextAccessible::install()
{
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    Q_UNUSED(installed);
}

CodeTextAccessible::CodeTextAccessible(CodeTextView *view)
    : QAccessibleWidget(view, QAccessible::EditableText)
{
}

bool CodeTextAccessible::isListening()
{
    return testSink || QAccessible::isActive();
}

void CodeTextAccessible::send(QAccessibleEvent *event)
{
    if (testSink)
        testSink(event);
    else
        QAccessible::updateAccessibility(event);
}

void CodeTextAccessible::setSinkForTests(void (*sink)(QAccessibleEvent *event))
{
    testSink = sink;
}

CodeTextView *CodeTextAccessible::view() const
{
    return static_cast<CodeTextView *>(widget());
}

void *CodeTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State CodeTextAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.focusable = true;
    state.focused = view()->hasFocus();
    state.multiLine = true;
    state.editable = true;
    state.selectableText = true;
    return state;
}

QString CodeTextAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value) {
        const TextStore &store = view()->store();
        return store.length() <= valueTextLimit ? store.text() : QString();
    }
    return QAccessibleWidget::text(kind);
}

void CodeTextAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    const CodeTextView *textView = view();
    if (selectionIndex != 0 || !textView->hasSelection())
        return;
    const TextStore &store = textView->store();
    *startOffset = toOffset(store, std::min(textView->anchor(), textView->position()));
    *endOffset = toOffset(store, std::max(textView->anchor(), textView->position()));
}

int CodeTextAccessible::selectionCount() const
{
    return view()->hasSelection() ? 1 : 0;
}

void CodeTextAccessible::addSelection(int startOffset, int endOffset)
{
    // One selection only: a new one takes the place of the old.
    setSelection(0, startOffset, endOffset);
}

void CodeTextAccessible::removeSelection(int selectionIndex)
{
    CodeTextView *textView = view();
    if (selectionIndex == 0 && textView->hasSelection())
        textView->setSelection(textView->position(), textView->position());
}

void CodeTextAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex != 0)
        return;
    CodeTextView *textView = view();
    const TextStore &store = textView->store();
    // The ends go to the start of the characters they fall in.
    textView->setSelection(characterStartAt(store, toPosition(store, startOffset)),
                           characterStartAt(store, toPosition(store, endOffset)));
    textView->ensureCaretVisible();
}

int CodeTextAccessible::cursorPosition() const
{
    return toOffset(view()->store(), view()->position());
}

void CodeTextAccessible::setCursorPosition(int position)
{
    CodeTextView *textView = view();
    const qsizetype at = characterStartAt(textView->store(), toPosition(textView->store(), position));
    textView->setSelection(at, at);
    textView->ensureCaretVisible();
}

QString CodeTextAccessible::text(int startOffset, int endOffset) const
{
    const TextStore &store = view()->store();
    const qsizetype start = toPosition(store, startOffset);
    // An end of -1 stands for the end of the text.
    const qsizetype end = endOffset < 0 ? store.length() : toPosition(store, endOffset);
    return end > start ? store.text(start, end - start) : QString();
}

QString CodeTextAccessible::textOfSpan(qsizetype start, qsizetype end, int *startOffset, int *endOffset) const
{
    const TextStore &store = view()->store();
    *startOffset = toOffset(store, start);
    *endOffset = toOffset(store, end);
    return end > start ? store.text(start, end - start) : QString();
}

QString CodeTextAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                             int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const TextStore &store = view()->store();
    const std::optional<qsizetype> at = positionOfOffset(store, offset);
    if (!at)
        return {};
    const std::optional<Span> item = itemBefore(store, boundaryType, *at);
    return item ? textOfSpan(item->start, item->end, startOffset, endOffset) : QString();
}

QString CodeTextAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                            int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const TextStore &store = view()->store();
    const std::optional<qsizetype> at = positionOfOffset(store, offset);
    if (!at)
        return {};
    const std::optional<Span> item = itemAfter(store, boundaryType, *at);
    return item ? textOfSpan(item->start, item->end, startOffset, endOffset) : QString();
}

QString CodeTextAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int *startOffset,
                                         int *endOffset) const
{
    *startOffset = *endOffset = -1;
    const TextStore &store = view()->store();
    const std::optional<qsizetype> at = positionOfOffset(store, offset);
    if (!at)
        return {};
    const std::optional<Span> item = itemAt(store, boundaryType, *at);
    return item ? textOfSpan(item->start, item->end, startOffset, endOffset) : QString();
}

int CodeTextAccessible::characterCount() const
{
    return toInt(view()->store().codePointCount());
}

QRect CodeTextAccessible::characterRect(int offset) const
{
    const CodeTextView *textView = view();
    const TextStore &store = textView->store();
    if (offset < 0 || offset > store.codePointCount())
        return {};
    const qsizetype position = toPosition(store, offset);
    QRect rect = textView->caretRect(position);
    if (rect.isNull())
        return {};
    // The character reaches to where the caret after it stands, when that is
    // on the same screen line; a line break keeps the caret's own width.
    if (position < store.length() && store.at(position) != u'\n') {
        const QRect next = textView->caretRect(nextCharacter(store, position));
        if (next.top() == rect.top() && next.left() > rect.left())
            rect.setRight(next.left() - 1);
        else
            rect.setWidth(std::max(rect.width(),
                                   textView->fontMetrics().horizontalAdvance(
                                       store.text(position, nextCharacter(store, position) - position))));
    }
    return QRect(textView->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int CodeTextAccessible::offsetAtPoint(const QPoint &point) const
{
    const QWidget *viewport = view()->viewport();
    const QPoint local = viewport->mapFromGlobal(point);
    if (!viewport->rect().contains(local))
        return -1;
    return toOffset(view()->store(), view()->positionAt(local));
}

void CodeTextAccessible::scrollToSubstring(int startIndex, int endIndex)
{
    Q_UNUSED(endIndex);
    CodeTextView *textView = view();
    const TextStore &store = textView->store();
    if (startIndex < 0 || startIndex > store.codePointCount())
        return;
    textView->scrollToShow(toPosition(store, startIndex));
}

QString CodeTextAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // The text is plain: one run without attributes.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void CodeTextAccessible::deleteText(int startOffset, int endOffset)
{
    replaceText(startOffset, endOffset, QString());
}

void CodeTextAccessible::insertText(int offset, const QString &text)
{
    replaceText(offset, offset, text);
}

void CodeTextAccessible::replaceText(int startOffset, int endOffset, const QString &text)
{
    CodeTextView *textView = view();
    if (textView->isFilling())
        return;
    const TextStore &store = textView->store();
    if (startOffset < 0 || endOffset < startOffset || endOffset > store.codePointCount())
        return;
    const qsizetype start = toPosition(store, startOffset);
    const qsizetype end = toPosition(store, endOffset);
    // An edit that would cut a character the reader sees as one (half an
    // emoji, a flag, a letter from its accent) is refused.
    if (!keepsCharactersWhole(store, start, end))
        return;
    // The store knows the line feed alone as a line break: the text's own
    // line breaks become that, as a paste's do.
    const QString inserted = lineFeedTextOf(text).text;
    if (start == end && inserted.isEmpty())
        return;
    textView->replaceText(start, end - start, inserted);
}

} // namespace velorin::code
