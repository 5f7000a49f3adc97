// The code tab on generated stylesheets:
// - opening it on about 1 MB: the view made and shown, the text generated
//   and filled in, the view painted once with the lines in view coloured,
//   and the event loop run until nothing is left to do; then the view
//   closed;
// - opening it on 100,000 rulesets (about 25 MB) and on about 50 MB, where
//   the text arrives a batch of lines per turn: the time until text is first
//   painted, until all of it is in, the longest the event loop went without a
//   turn meanwhile, and the memory the tab holds beside the model and still
//   holds a second after it was left;
// - one keystroke in that text: the character typed (its line coloured
//   again), the statements around it read again and merged into the
//   model (the first keystroke reads the whole text), and the dirty flag
//   recomputed on the next turn;
// - typing in that text: what one key press costs before its merge (the
//   character inserted and its line coloured again);
// - the code tab's own text view over 2,000,000 lines scrolled to the
//   middle: a character typed and undone, each change painted
//   (BM_TextViewTypeIn2MLines);
// - a value of a megabyte, one line of the text: opening the tab on it and a
//   key typed in its middle, each until painted (BM_CodeLongLine1MB,
//   BM_CodeLongLineKeystroke1MB);
// - a selection of about 10 MB in the code tab's own text view grown and
//   shrunk by Shift+Down and Shift+Up, where every key offers the selection
//   to the selection clipboard: the key handled (budget 1 ms a key; the
//   paint that follows is the screen's, whatever the selection's size)
//   (BM_CodeSelectionExtend10MB);
// - the text of real frameworks' stylesheets of about 50 and 100 MB read for
//   the places of a file's rulesets, as the code tab does once it shows a
//   text: on the calling thread only, as it does in the background, and on
//   every idle thread too, as it does when a merge or a save waits for it
//   (BM_CodeReadPlacesInFrameworks);
// - leaving it on a file of 10,000 rulesets: the ruleset and declaration at
//   the caret, once the places of the rulesets in the shown text are known
//   (found in the background when the text is shown, and by every parse of
//   an edit); BM_CodeCaretLookupCold10000: the same before they are.

#include "BenchMain.h"
#include "FrameworkFile.h"
#include "GeneratedFile.h"
#include "Stall.h"
#include "StylesheetGenerator.h"

#include "tabs/CodeCursorBridge.h"
#include "code/CodeEditorView.h"
#include "code/CodeTextView.h"
#include "code/LineColors.h"
#include "code/TextStore.h"
#include "code/RulesetLocator.h"
#include "model/CSSFile.h"
#include "platform/Memory.h"
#include "platform/UndoManager.h"
#include "workspace/FolderScanner.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QApplication>
#include <QClipboard>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <memory>

using namespace velorin;
using model::CSSFile;

namespace {

constexpr qsizetype OneMegabyte = 1024 * 1024;
constexpr qsizetype TenThousandRulesets = 10000;

std::shared_ptr<CSSFile> megabyteFile()
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/site.css")),
                         bench::generateStylesheet(OneMegabyte));
}

void typeKey(QWidget *target, Qt::Key key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// Counts the paints a widget receives.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// Runs the event loop until the text has been painted and no event is left
// waiting (work that finishes in the background later is not waited for).
bool waitUntilPaintedAndIdle(code::CodeEditorView &view)
{
    PaintCounter counter;
    view.textView()->viewport()->installEventFilter(&counter);
    QElapsedTimer waited;
    waited.start();
    while (counter.paints == 0 && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    for (int turns = 0; turns < 100 && QAbstractEventDispatcher::instance()->processEvents(QEventLoop::AllEvents);
         ++turns) { }
    view.textView()->viewport()->removeEventFilter(&counter);
    return counter.paints > 0;
}

// Records when the text view is first painted with text in it.
class FirstTextPaint : public QObject
{
public:
    FirstTextPaint(code::CodeEditorView &view, const QElapsedTimer &clock)
        : m_view(view)
        , m_clock(clock)
    {
        view.textView()->viewport()->installEventFilter(this);
    }
    std::optional<double> ms;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (!ms && event->type() == QEvent::Paint && !m_view.textView()->store().isEmpty())
            ms = double(m_clock.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    code::CodeEditorView &m_view;
    const QElapsedTimer &m_clock;
};

// Opens the code tab on file three times over; counters in milliseconds and
// MB: the time until text is first painted, until the whole text is in, the
// longest stall meanwhile (from the call that shows the file, which
// generates its text) and after the first text was painted, the memory the tab holds beside the model once
// all is in and a second after the tab was left, and the longest stall of
// leaving it.
void openLargeFile(benchmark::State &state, const std::shared_ptr<CSSFile> &file)
{
    tabs::CodeCursorBridge bridge;
    double firstText = 0;
    double loaded = 0;
    double longestStall = 0;
    double stallAfterFirstText = 0;
    double tabMemory = 0;
    double leftMemory = 0;
    double leaveStall = 0;
    // The folder loader makes the written text of a large file on its own
    // thread; the file keeps it, beside the model, from then on.
    file->keptCSS();
    for (auto _ : state) {
        state.PauseTiming();
        // What earlier runs freed goes back first, so each run starts alike.
        QApplication::processEvents();
        platform::returnFreedMemory();
        const double before = platform::residentMegabytes();
        state.ResumeTiming();

        auto view = std::make_unique<code::CodeEditorView>();
        view->resize(1000, 800);
        view->show();
        QElapsedTimer clock;
        clock.start();
        FirstTextPaint painted(*view, clock);
        view->setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        // The turns once the first text is painted, while the rest arrives.
        qint64 lastTurn = 0;
        const double stall = bench::longestStallUntil(
            [&] {
                const qint64 now = clock.nsecsElapsed();
                if (painted.ms && lastTurn > 0)
                    stallAfterFirstText = std::max(stallAfterFirstText, double(now - lastTurn) / 1e6);
                if (painted.ms)
                    lastTurn = now;
                return painted.ms && !view->isLoading();
            },
            &clock);
        loaded = std::max(loaded, double(clock.nsecsElapsed()) / 1e6);
        firstText = std::max(firstText, painted.ms.value_or(0));
        longestStall = std::max(longestStall, stall);

        state.PauseTiming();
        // Settled: the background search of the rulesets' places is done and
        // what it left behind given back.
        bench::longestStallUntil([&] { return view->knowsPlaces(); }, &clock);
        QElapsedTimer settling;
        settling.start();
        bench::longestStallUntil([&] { return settling.elapsed() >= 200; }, &settling);
        tabMemory = std::max(tabMemory, platform::residentMegabytes() - before);
        leaveStall = std::max(leaveStall, bench::stallOfLeaving([&] { view.reset(); }));
        leftMemory = std::max(leftMemory, platform::residentMegabytes() - before);
        state.ResumeTiming();
    }
    const double fileMegabytes = double(file->generateCSS().toUtf8().size()) / (1024 * 1024);
    state.counters["first_text_ms"] = firstText;
    state.counters["loaded_ms"] = loaded;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["stall_after_first_text_ms"] = stallAfterFirstText;
    state.counters["file_MB"] = fileMegabytes;
    state.counters["tab_MB"] = tabMemory;
    state.counters["left_MB"] = leftMemory;
    state.counters["leave_stall_ms"] = leaveStall;
}

void BM_CodeOpen100k(benchmark::State &state)
{
    static const auto file = bench::generatedFileOfRulesets(100000);
    openLargeFile(state, file);
}

void BM_CodeOpen50MB(benchmark::State &state)
{
    static const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/large.css")),
                                           bench::generateStylesheet(50 * OneMegabyte, 50));
    openLargeFile(state, file);
}

// Each run opens a tab on file until its text is painted and the view idle.
void openUntilPainted(benchmark::State &state, const std::shared_ptr<CSSFile> &file)
{
    file->keptCSS(); // as the folder loader makes it
    tabs::CodeCursorBridge bridge;
    for (auto _ : state) {
        // Shown, then given its file, as the canvas makes its tab views.
        code::CodeEditorView view;
        view.resize(1000, 800);
        view.show();
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        if (!waitUntilPaintedAndIdle(view)) {
            state.SkipWithError("the text was never painted");
            break;
        }
        state.PauseTiming();
        view.hide();
        state.ResumeTiming();
    }
}

void BM_CodeOpen1MB(benchmark::State &state)
{
    const auto file = megabyteFile();
    openUntilPainted(state, file);
    state.counters["chars"] = double(file->generateCSS().size());
}

// A shown code tab on the 1 MB file, the caret in a declaration in the
// middle of the text.
struct TypingSetUp
{
    TypingSetUp()
    {
        view.resize(1000, 800);
        view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        view.show();
        QApplication::processEvents();
        text = view.text();
        const qsizetype caret = text.indexOf(u";\n", text.size() / 2);
        view.textView()->setSelection(caret, caret);
        view.textView()->setFocus();
    }

    // Types a letter and deletes it in turn, which keeps the text the same
    // size.
    void typeOrDelete()
    {
        if (typeLetter)
            typeKey(view.textView(), Qt::Key_X, QStringLiteral("x"));
        else
            typeKey(view.textView(), Qt::Key_Backspace, QString());
        typeLetter = !typeLetter;
    }

    const std::shared_ptr<CSSFile> file = megabyteFile();
    bool typeLetter = true;
    tabs::CodeCursorBridge bridge;
    code::CodeEditorView view;
    QString text;
};

void BM_CodeKeystroke1MB(benchmark::State &state)
{
    TypingSetUp setUp;
    const auto &file = setUp.file;
    code::CodeEditorView &view = setUp.view;
    const QString &text = setUp.text;

    bool recomputed = false;
    QObject::connect(file.get(), &CSSFile::dirtyChanged, &view, [&recomputed] { recomputed = true; });
    QObject::connect(file.get(), &CSSFile::changed, &view, [&recomputed] { recomputed = true; });
    for (auto _ : state) {
        setUp.typeOrDelete();
        view.applyPendingEdit();
        recomputed = false;
        while (!recomputed)
            QApplication::processEvents();
    }
    state.counters["chars"] = double(text.size());
}

// A keystroke on the code tab of a 100 MB file outside every ruleset: in
// the header comment, in the @charset statement, at the very end of the
// text, and inside a block kept as written (@font-face). Each is typed and
// taken back in turn; the time is until the dirty flag is recomputed.
// Budget: 16 ms.
void BM_CodeKeystrokeOutsideRulesets100MB(benchmark::State &state)
{
    static const auto file = CSSFile::load(
        QUrl::fromLocalFile(QStringLiteral("/bench/huge.css")),
        QStringLiteral("/* Site styles, generated for the benchmarks */\n\n@charset \"utf-8\";\n\n")
            + bench::generateStylesheet(100 * OneMegabyte, 100)
            + QStringLiteral("\n\n@font-face {\n    font-family: Bench;\n    src: url(bench.woff2);\n}\n"));
    file->keptCSS(); // as the folder loader makes it
    tabs::CodeCursorBridge bridge;
    code::CodeEditorView view;
    view.resize(1000, 800);
    view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
    view.show();
    bench::longestStallUntil([&] { return !view.isLoading() && view.knowsPlaces(); });
    const QString &text = view.text();
    qsizetype caret = -1;
    switch (state.range(0)) {
    case 0:
        caret = text.indexOf(u"generated");
        break;
    case 1:
        caret = text.indexOf(u"utf-8") + 3;
        break;
    case 2:
        caret = text.size();
        break;
    case 3:
        caret = text.lastIndexOf(u"Bench;");
        break;
    }
    view.textView()->setSelection(caret, caret);
    view.textView()->setFocus();

    bool recomputed = false;
    QObject::connect(file.get(), &CSSFile::dirtyChanged, &view, [&recomputed] { recomputed = true; });
    QObject::connect(file.get(), &CSSFile::changed, &view, [&recomputed] { recomputed = true; });
    bool typeLetter = true;
    // The first keystroke reads the whole text, where the reading of it in
    // the background could not tell it reads back as the model (see
    // BM_CodeKeystroke1MB); this measures the ones after it.
    for (int warmUp = 0; warmUp < 2; ++warmUp) {
        typeKey(view.textView(), typeLetter ? Qt::Key_X : Qt::Key_Backspace,
                typeLetter ? QStringLiteral("x") : QString());
        typeLetter = !typeLetter;
        view.applyPendingEdit();
        QApplication::processEvents();
    }
    for (auto _ : state) {
        if (typeLetter)
            typeKey(view.textView(), Qt::Key_X, QStringLiteral("x"));
        else
            typeKey(view.textView(), Qt::Key_Backspace, QString());
        typeLetter = !typeLetter;
        view.applyPendingEdit();
        recomputed = false;
        QElapsedTimer waited;
        waited.start();
        while (!recomputed && waited.elapsed() < 60000)
            QApplication::processEvents();
        if (!recomputed) {
            state.SkipWithError("the dirty flag was never recomputed");
            break;
        }
    }
    state.counters["MB"] = double(text.size()) / OneMegabyte;
}

void BM_CodeTyping1MB(benchmark::State &state)
{
    TypingSetUp setUp;
    code::CodeEditorView &view = setUp.view;
    // One parse, so the view knows this text is slow to parse.
    setUp.typeOrDelete();
    view.applyPendingEdit();

    for (auto _ : state)
        setUp.typeOrDelete();
    view.applyPendingEdit();
}

void BM_CodeCaretLookup10000(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(TenThousandRulesets);
    tabs::CodeCursorBridge bridge;
    tabs::CodeCaretPlace place;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<code::CodeEditorView>();
        view->setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        const QString text = view->text();
        const qsizetype caret = text.indexOf(u": ", text.size() / 2);
        view->textView()->setSelection(caret, caret);
        // The user stays on the tab longer than the background search takes.
        while (!view->knowsPlaces())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        state.ResumeTiming();

        place = bridge.rulesetAndPropAtCursor();

        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    if (!place.rulesetId)
        state.SkipWithError("the caret names no ruleset");
}

void BM_CodeCaretLookupCold10000(benchmark::State &state)
{
    const auto file = bench::generatedFileOfRulesets(TenThousandRulesets);
    const QString text = file->generateCSS();
    const qsizetype caret = text.indexOf(u": ", text.size() / 2);
    tabs::CodeCaretPlace place;
    for (auto _ : state)
        place = code::RulesetLocator::forText(text, file->rulesets()).placeAt(text, caret);
    if (!place.rulesetId)
        state.SkipWithError("the caret names no ruleset");
}

void BM_TextViewTypeIn2MLines(benchmark::State &state)
{
    constexpr int Lines = 2'000'000;
    QString text;
    text.reserve(Lines * 16);
    for (int i = 0; i < Lines; ++i)
        text += i % 4 == 3 ? QStringLiteral("}\n") : QStringLiteral(".r { x: 1px; }\n");
    code::CodeTextView view;
    view.resize(800, 600);
    view.show();
    QElapsedTimer waited;
    waited.start();
    while (!(view.windowHandle() && view.windowHandle()->isExposed()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    view.beginFill(Lines + 1);
    view.appendText(text, 0, text.size());
    view.endFill();
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    const qsizetype line = view.firstVisibleLine() + 5;
    const qsizetype position = view.store().lineStart(line) + 3;
    view.setSelection(position, position);
    // The comment state is carried down to the middle once, before timing.
    view.viewport()->repaint();

    PaintCounter counter;
    view.viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        typeKey(&view, Qt::Key_X, QStringLiteral("x"));
        view.viewport()->repaint();
        view.undo();
        view.viewport()->repaint();
    }
    if (view.store().length() != text.size())
        state.SkipWithError("the undo did not restore the text");
    if (counter.paints < 2 * int(state.iterations()))
        state.SkipWithError("the view was not painted");
    state.counters["lines"] = double(Lines);
}

void BM_CodeSelectionExtend10MB(benchmark::State &state)
{
    static const QString text = bench::generateStylesheet(10 * OneMegabyte, 10);
    // The offscreen platform has no selection clipboard: the regular one
    // takes its place, as it would on a platform that has one.
    code::CodeTextView::setClipboardStandsInForSelection(true);
    code::CodeTextView view;
    view.resize(800, 600);
    view.show();
    view.beginFill(text.count(u'\n') + 1);
    view.appendText(text, 0, text.size());
    view.endFill();
    const qsizetype end = view.store().length();
    view.setSelection(0, view.store().lineStart(view.store().lineCount() - 10));
    view.setFocus();
    view.viewport()->repaint();
    bool down = true;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, down ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
        QApplication::sendEvent(&view, &press);
        QKeyEvent release(QEvent::KeyRelease, down ? Qt::Key_Down : Qt::Key_Up, Qt::ShiftModifier);
        QApplication::sendEvent(&view, &release);
        down = !down;
    }
    const qsizetype selected = view.selectedText().size();
    if (selected < 8 * OneMegabyte)
        state.SkipWithError("the selection is not megabytes long");
    if (QGuiApplication::clipboard()->text().size() != selected)
        state.SkipWithError("the selection clipboard does not hold the selection");
    code::CodeTextView::setClipboardStandsInForSelection(false);
    state.counters["selected_MB"] = double(selected) / OneMegabyte;
    state.counters["text_MB"] = double(end) / OneMegabyte;
}

// The code tab's text store on about 50 MB: filling it from the text the
// file holds (its line index made, no character copied), one keystroke in
// its middle, and the first colours of a line in its middle (the comment
// state carried down from the top).
const QString &fiftyMegabyteText()
{
    static const QString text = bench::generateStylesheet(50 * OneMegabyte, 50);
    return text;
}

void BM_TextStoreFill50MB(benchmark::State &state)
{
    const QString &text = fiftyMegabyteText();
    for (auto _ : state) {
        code::TextStore store;
        store.append(text, 0, text.size());
        benchmark::DoNotOptimize(store.lineCount());
    }
}

void BM_TextStoreKeystroke50MB(benchmark::State &state)
{
    const QString &text = fiftyMegabyteText();
    code::TextStore store;
    store.append(text, 0, text.size());
    const qsizetype middle = store.lineStart(store.lineCount() / 2);
    for (auto _ : state) {
        store.replace(middle, 0, u"x");
        store.replace(middle, 1, {});
    }
}

void BM_LineColorsMiddle50MB(benchmark::State &state)
{
    const QString &text = fiftyMegabyteText();
    code::TextStore store;
    store.append(text, 0, text.size());
    for (auto _ : state) {
        code::LineColors colors(&store);
        benchmark::DoNotOptimize(colors.coloringOf(store.lineCount() / 2));
    }
}

// Typing through a large text, then moving and leaving: on about 50 MB
// shown on the code tab (all of it in, the rulesets' places known), 100
// keystrokes spread evenly through the text, each but the last merged into
// the model before the next; then Ctrl+End, which merges the last; then
// the tab left. Counters: the memory the tab holds beside the model after
// the keystrokes, as a multiple of the file's size (budget 4), Ctrl+End
// until the caret is at the end and the view painted (budget 100 ms), the
// longest stall of leaving (budget 50 ms) and the memory the process still
// holds a second after the tab was left, beside what it held before the
// tab was shown.
void BM_CodeTypedThrough50MB(benchmark::State &state)
{
    static const auto file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/typed.css")),
                                           bench::generateStylesheet(50 * OneMegabyte, 50));
    // As the folder loader makes it: with the writer's text, and the
    // writer's text of the file as read, which the first edit needs.
    file->keptCSS();
    file->markChanged();
    QApplication::processEvents();
    const double fileMegabytes = double(file->keptCSS().toUtf8().size()) / OneMegabyte;
    tabs::CodeCursorBridge bridge;
    double typedMemory = 0;
    double ctrlEnd = 0;
    double leaveStall = 0;
    double leftMemory = 0;
    for (auto _ : state) {
        QApplication::processEvents();
        platform::returnFreedMemory();
        const double before = platform::residentMegabytes();
        auto view = std::make_unique<code::CodeEditorView>();
        view->resize(1000, 800);
        view->show();
        view->setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge});
        bench::longestStallUntil([&] { return !view->isLoading() && view->knowsPlaces(); });
        view->textView()->setFocus();
        const code::TextStore &store = view->textView()->store();
        constexpr int Keystrokes = 100;
        for (int i = 0; i < Keystrokes; ++i) {
            const qsizetype line = store.lineCount() * (2 * i + 1) / (2 * Keystrokes);
            const qsizetype at = store.lineStart(line);
            view->textView()->setSelection(at, at);
            typeKey(view->textView(), Qt::Key_X, QStringLiteral("x"));
            if (i + 1 < Keystrokes) {
                view->applyPendingEdit();
                QApplication::processEvents();
            }
        }
        typedMemory = std::max(typedMemory, platform::residentMegabytes() - before);

        QElapsedTimer moving;
        moving.start();
        // As the window delivers a key with Ctrl: offered as a shortcut
        // first, which merges what was typed, then pressed.
        QKeyEvent offered(QEvent::ShortcutOverride, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(view->textView(), &offered);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QApplication::sendEvent(view->textView(), &press);
        view->textView()->viewport()->repaint();
        ctrlEnd = std::max(ctrlEnd, double(moving.nsecsElapsed()) / 1e6);
        if (view->textView()->position() != store.length()) {
            state.SkipWithError("Ctrl+End left the caret before the end");
            break;
        }
        QApplication::processEvents();

        leaveStall = std::max(leaveStall, bench::stallOfLeaving([&] { view.reset(); }));
        leftMemory = std::max(leftMemory, platform::residentMegabytes() - before);
    }
    state.counters["file_MB"] = fileMegabytes;
    state.counters["typed_memory_x_file"] = typedMemory / fileMegabytes;
    state.counters["ctrl_end_ms"] = ctrlEnd;
    state.counters["leave_stall_ms"] = leaveStall;
    state.counters["left_MB"] = leftMemory;
}

// A stylesheet whose one value is a megabyte long (a data: URI of an image,
// one line of the text), opened on the code tab until painted, and a key
// typed in the middle of that line until painted. Budgets: 150 ms and 16 ms.
QString longLineText(qsizetype size)
{
    static constexpr char16_t Alphabet[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QString data;
    data.reserve(size);
    quint32 seed = 12345;
    for (qsizetype i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        data.append(QChar(Alphabet[(seed >> 24) % 64]));
    }
    return QStringLiteral(".hero {\n  color: red;\n  background-image: url(\"data:image/png;base64,") + data
        + QStringLiteral("\");\n}\n\n.next {\n  margin: 0;\n}\n");
}

std::shared_ptr<CSSFile> longLineFile(qsizetype size = OneMegabyte)
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/long-line.css")), longLineText(size));
}

void BM_CodeLongLine1MB(benchmark::State &state)
{
    openUntilPainted(state, longLineFile());
}

enum class FirstKey { AsSoonAsShown, OncePlacesAreKnown };

void longLineKeystroke(benchmark::State &state, const std::shared_ptr<CSSFile> &file,
                       FirstKey firstKey = FirstKey::AsSoonAsShown)
{
    tabs::CodeCursorBridge bridge;
    // The window's: the first merge of a visit keeps the model as it was,
    // for undo.
    platform::UndoManager undoManager;
    code::CodeEditorView view;
    view.resize(1000, 800);
    view.setInputs({file, nullptr, std::nullopt, std::nullopt, &bridge, &undoManager});
    view.show();
    code::CodeTextView *textView = view.textView();
    const code::TextStore &store = textView->store();
    // The whole text in (it arrives over a few turns).
    QElapsedTimer waited;
    waited.start();
    while ((store.isEmpty() || textView->isFilling()) && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QApplication::processEvents();
    if (firstKey == FirstKey::OncePlacesAreKnown) {
        while (!view.controller()->knowsPlaces() && waited.elapsed() < 30000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        if (!view.controller()->knowsPlaces())
            state.SkipWithError("the rulesets' places were not found");
    }
    qsizetype longest = 0;
    for (qsizetype line = 0; line < store.lineCount(); ++line) {
        if (store.lineLength(line) > store.lineLength(longest))
            longest = line;
    }
    const qsizetype middle = store.lineStart(longest) + store.lineLength(longest) / 2;
    textView->setFocus();
    textView->setSelection(middle, middle);
    textView->viewport()->repaint();
    // A user placed the caret, then starts typing a moment later: the
    // window's longest stall in that moment (rest_stall_ms).
    double restStallMs = 0;
    if (firstKey == FirstKey::OncePlacesAreKnown) {
        QElapsedTimer resting;
        resting.start();
        restStallMs = bench::longestStallUntil([&] { return resting.elapsed() >= 500; });
    }
    const qsizetype length = store.length();

    PaintCounter counter;
    textView->viewport()->installEventFilter(&counter);
    bool typeLetter = true;
    double settled = 0;
    double merged = 0;
    double firstKeyMs = -1;
    double firstMergeMs = -1;
    for (auto _ : state) {
        QElapsedTimer keyTimer;
        keyTimer.start();
        if (typeLetter)
            typeKey(textView, Qt::Key_X, QStringLiteral("x"));
        else
            typeKey(textView, Qt::Key_Backspace, QString());
        typeLetter = !typeLetter;
        textView->viewport()->repaint();
        if (firstKeyMs < 0)
            firstKeyMs = double(keyTimer.nsecsElapsed()) / 1e6;
        // Between keys, untimed: the line coloured again whole (the key
        // was painted with its colours moved over the edit), and the edit
        // merged into the model, as while the user types.
        state.PauseTiming();
        if (firstKey == FirstKey::AsSoonAsShown && firstMergeMs < 0) {
            // The first one typed as soon as the text shows is merged when
            // due, as the window merges it: once the reading of the text
            // for the rulesets' places ends and typing pauses. The longest
            // stall until then.
            QElapsedTimer due;
            due.start();
            firstMergeMs =
                bench::longestStallUntil([&] { return !file->hasUnfinishedInput() || due.elapsed() > 30000; });
            if (file->hasUnfinishedInput())
                state.SkipWithError("the first key was not merged");
        }
        QElapsedTimer settling;
        settling.start();
        QApplication::processEvents();
        settled += double(settling.nsecsElapsed()) / 1e6;
        QElapsedTimer merging;
        merging.start();
        view.applyPendingEdit();
        QApplication::processEvents(); // the dirty flag recomputed
        merged += double(merging.nsecsElapsed()) / 1e6;
        if (firstMergeMs < 0)
            firstMergeMs = double(settling.nsecsElapsed()) / 1e6;
        state.ResumeTiming();
    }
    textView->viewport()->removeEventFilter(&counter);
    if (store.length() != length + (typeLetter ? 0 : 1)) {
        const std::string message = QStringLiteral("the keys did not reach the text (%1 characters for %2, %3 keys)")
                                        .arg(store.length())
                                        .arg(length)
                                        .arg(state.iterations())
                                        .toStdString();
        state.SkipWithError(message.c_str());
    }
    if (counter.paints < int(state.iterations()))
        state.SkipWithError("the view was not painted");
    state.counters["line"] = double(store.lineLength(longest));
    state.counters["first_key_ms"] = firstKeyMs;
    state.counters["first_merge_ms"] = firstMergeMs;
    if (firstKey == FirstKey::OncePlacesAreKnown)
        state.counters["rest_stall_ms"] = restStallMs;
    // The turn after each key, where the line is coloured again, and the
    // edit merged into the model with the turn after it (ms).
    const double keys = double(qMax<benchmark::IterationCount>(1, state.iterations()));
    state.counters["recolour_ms"] = settled / keys;
    state.counters["merge_ms"] = merged / keys;
}

void BM_CodeLongLineKeystroke1MB(benchmark::State &state)
{
    longLineKeystroke(state, longLineFile());
}

// The long-line stylesheet of size loaded as a folder's files are: read,
// parsed and written ahead on other threads, so that the first key pays
// what it does in the program. Null, the benchmark skipped, when it could
// not be.
model::CSSFilePtr longLineFileInAFolder(benchmark::State &state, const QTemporaryDir &folder, qsizetype size)
{
    const QString path = folder.filePath(QStringLiteral("long-line.css"));
    QFile site(path);
    if (!site.open(QIODevice::WriteOnly) || site.write(longLineText(size).toUtf8()) < 0) {
        state.SkipWithError("the stylesheet could not be written");
        return nullptr;
    }
    site.close();
    const QList<model::CSSFilePtr> loaded = workspace::FolderScanner::load({path});
    if (loaded.size() != 1) {
        state.SkipWithError("the stylesheet could not be read");
        return nullptr;
    }
    return loaded.first();
}

// The same inside a value of 10 MB, the first key typed as soon as the text
// is in, before the rulesets' places are found and before the caret rested
// where it was put. Budget: 20 ms (the first key copies the line out of the
// text it arrived in, once); first_merge_ms, the longest stall until that
// key is merged when due, as the window merges it: 16 ms.
void BM_CodeLongLineKeystroke10MB(benchmark::State &state)
{
    const QTemporaryDir folder;
    if (const model::CSSFilePtr file = longLineFileInAFolder(state, folder, 10 * OneMegabyte))
        longLineKeystroke(state, file);
}

// The same, the first key typed once the rulesets' places are found and the
// caret rested a moment where it was put, as a user's first key mostly is:
// its cost and that of the turns after it (first_key_ms, first_merge_ms)
// are those of the first edit of the line, and the rest's longest stall
// (rest_stall_ms) that of getting ready for it. Budgets: 16 ms a key, the
// first and its merge included; 25 ms for the rest.
void BM_CodeLongLineKeystrokeOncePlaced10MB(benchmark::State &state)
{
    const QTemporaryDir folder;
    if (const model::CSSFilePtr file = longLineFileInAFolder(state, folder, 10 * OneMegabyte))
        longLineKeystroke(state, file, FirstKey::OncePlacesAreKnown);
}

void BM_CodeReadPlacesInFrameworks(benchmark::State &state)
{
    const QString text = bench::frameworksText(state.range(0) * OneMegabyte);
    if (text.isEmpty()) {
        state.SkipWithError("the frameworks' stylesheets are not installed (scripts/fetch-stylesheets)");
        return;
    }
    const std::shared_ptr<CSSFile> file = CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/bench/site.css")), text);
    const QString shown = file->generateCSS();
    const code::RulesetLocator::Shapes shapes = code::RulesetLocator::Shapes::of(file->rulesets());
    for (auto _ : state) {
        const code::RulesetLocator::Reading reading = code::RulesetLocator::read(
            shown, shapes,
            state.range(1) != 0 ? model::CSSParser::Threads::CallingOnly : model::CSSParser::Threads::IdleToo);
        if (!reading.alignsWithShapes)
            state.SkipWithError("the reading does not align with the file's rulesets");
        benchmark::DoNotOptimize(reading.sources.size());
    }
}

} // namespace

BENCHMARK(BM_TextStoreFill50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextStoreKeystroke50MB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LineColorsMiddle50MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeOpen1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeOpen100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CodeOpen50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CodeKeystroke1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeTyping1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeKeystrokeOutsideRulesets100MB)
    ->ArgName("place")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
// Each run makes a view untimed, which costs far more than the lookup.
BENCHMARK(BM_CodeCaretLookup10000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CodeCaretLookupCold10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeReadPlacesInFrameworks)
    ->ArgNames({"MB", "calling_thread_only"})
    ->ArgsProduct({{50, 100}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_TextViewTypeIn2MLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeSelectionExtend10MB)->Unit(benchmark::kMicrosecond);
// One run: the file keeps what was typed into it.
BENCHMARK(BM_CodeTypedThrough50MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CodeLongLine1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeLongLineKeystroke1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CodeLongLineKeystroke10MB)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_CodeLongLineKeystrokeOncePlaced10MB)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char **argv)
{
    // The code tab's keys copy long lines into fresh memory: run with the
    // heap the application's own program runs with.
    velorin::platform::restartWithHugePageHeap(argv);
    velorin::platform::fixHeapThresholds();
    return velorin::bench::runBenchmarks<QApplication>(argc, argv);
}
