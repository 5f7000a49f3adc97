#pragma once

#include "CodeTyping.h"

#include "code/CodeTextView.h"
#include "code/LineColors.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace velorin;
using namespace velorin::code;

namespace {

struct Window
{
    QWidget window;
    QLineEdit *before = new QLineEdit(&window);
    CodeTextView *view = new CodeTextView(&window);
    QLineEdit *after = new QLineEdit(&window);

    explicit Window(const QString &text, QSize size = QSize(400, 300))
    {
        before->setGeometry(0, 0, size.width(), 30);
        view->setGeometry(0, 30, size.width(), size.height());
        after->setGeometry(0, 30 + size.height(), size.width(), 30);
        window.resize(size.width(), size.height() + 60);
        window.show();
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window))
            qWarning("The window did not become active");
        view->setFocus();
        fill(text);
    }

    void fill(const QString &text)
    {
        view->beginFill(text.count(u'\n') + 1);
        view->appendText(text, 0, text.size());
        view->endFill();
    }

    QString text() const { return view->store().text(); }
    // As an input method asks the focus widget.
    QVariant query(Qt::InputMethodQuery query) const { return static_cast<QWidget *>(view)->inputMethodQuery(query); }

    // Keys by character: < Left, > Right, # Backspace, ~ Delete, a line
    // break Return; anything else is typed.
    void play(QStringView script)
    {
        for (const QChar c : script) {
            switch (c.unicode()) {
            case u'<':
                QTest::keyClick(view, Qt::Key_Left);
                break;
            case u'>':
                QTest::keyClick(view, Qt::Key_Right);
                break;
            case u'#':
                QTest::keyClick(view, Qt::Key_Backspace);
                break;
            case u'~':
                QTest::keyClick(view, Qt::Key_Delete);
                break;
            case u'\n':
                QTest::keyClick(view, Qt::Key_Return);
                break;
            default:
                QTest::keyClicks(view, QString(c));
                break;
            }
        }
    }

    QPoint pointOf(qsizetype position) const
    {
        const QRect caret = view->caretRect(position);
        return QPoint(caret.left(), caret.center().y());
    }
};

using Selection = std::pair<qsizetype, qsizetype>;

// Characters that are one to the reader but several UTF-16 units.
const QString accented = QStringLiteral("e\u0301");            // e and a combining acute accent
const QString france = QStringLiteral("\U0001F1EB\U0001F1F7"); // a flag: two regional indicators
const QString germany = QStringLiteral("\U0001F1E9\U0001F1EA");
const QString coder = QStringLiteral("\U0001F469\u200D\U0001F4BB"); // woman, joiner, laptop
const QString wave = QStringLiteral("\U0001F44B\U0001F3FD");        // a hand with a skin tone

inline Selection selectionOf(const CodeTextView *view)
{
    return {view->anchor(), view->position()};
}

inline QString numberedLines(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral(".r%1 { x: y; }\n").arg(i);
    return text;
}

// The colour the view last laid the line out with at column; invalid where
// it shows in the view's own text colour.
inline QColor colourAt(const CodeTextView *view, qsizetype line, qsizetype column)
{
    for (const ColoredSpan &span : view->shownColors(line).value_or(QList<ColoredSpan>())) {
        if (column >= span.start && column < span.start + span.length)
            return colorOf(span.role, CodeAppearance::Light);
    }
    return {};
}

// The context the line reads in, after a line that left before open.
inline LineContext contextAfter(const TextStore &store, qsizetype line, const LineEnd &before)
{
    LineContext context;
    context.open = before.open;
    context.group = before.group;
    context.firstLine = line == 0;
    context.lastLine = line == store.lineCount() - 1;
    context.blockFollows = LineColors(&store).blockFollows(line);
    return context;
}

// Whether the line is shown with the colours colorLine() gives it as it
// reads in the text now, after a line that left before open.
inline bool colouredAsItReads(const CodeTextView *view, qsizetype line, const LineEnd &before)
{
    const TextStore &store = view->store();
    const std::optional<QList<ColoredSpan>> shown = view->shownColors(line);
    return shown && *shown == colorLine(store.line(line), contextAfter(store, line, before)).spans;
}

inline bool colouredAsItReads(const CodeTextView *view, qsizetype line, OpenConstruct open)
{
    return colouredAsItReads(view, line, LineEnd{open, {}});
}

} // namespace
