/*
 * Tests the CSS colour picker from its model, swatch and palette up to whole sessions with the
 * popover and the shared colour panel. The smaller tests build one part directly on a
 * ColorPickerModel and read its widgets or its picture. The larger ones put a CSSColorPicker into
 * a PickerWindow, whose callbacks append to one event log. There show() has to come before open(),
 * since the popover is opened from an active window with a focused field; a click, key or close
 * then ends the popover, and the log is compared with the expected order of write, live, commit
 * and dismiss. The panel's dialog is shared between pickers, so the panel tests also check who
 * owns it and when its session ends.
 */
#include "FieldTyping.h"
#include "ShownWindows.h"

#include "look/Contrast.h"
#include "pickers/CheckerboardView.h"
#include "pickers/ColorPaletteGrid.h"
#include "pickers/ColorPanel.h"
#include "pickers/ColorPanelObserver.h"
#include "pickers/ColorPickerModel.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/ColorSwatchView.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <optional>

using namespace velorin::pickers;
using velorin::test::retype;

namespace {

using velorin::test::isActive;

// Builds palettes from pairs of name and size. Entry i gets the name "c" plus i and the hue 7 * i
// modulo 360, so entry 52 has hue 364 % 360 = 4. As 7 and 360 share no factor, the hues within a
// list repeat only after 360 entries, which is more than the tests here ask for.
QList<ColorList> lists(std::initializer_list<std::pair<QString, int>> shapes)
{
    QList<ColorList> result;
    for (const auto &[name, count] : shapes) {
        // A null name passes through unchanged, which is how the tests get untitled lists.
        ColorList list{name, {}};
        for (int i = 0; i < count; ++i)
            list.entries.append({QStringLiteral("c%1").arg(i), QColor::fromHsv((i * 7) % 360, 200, 200)});
        result.append(list);
    }
    return result;
}

// A window with a value field and one colour picker whose reports are kept
// in order as "write X", "live X", "commit X" and "dismiss".
struct PickerWindow
{
    // Owns the whole widget tree: field and picker are plain pointers because the central widget
    // becomes their parent through the layout, and setCentralWidget hands that widget to the
    // window.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    QLineEdit *field = new QLineEdit;
    // A QPointer, since some tests delete the picker while this struct lives on; it then reads as
    // null instead of dangling.
    QPointer<CSSColorPicker> picker;
    // Declared after window, so the members' own reverse order of destruction would end the log
    // first. The destructor resets the window by hand for that reason, and has to keep doing so as
    // long as callbacks write here.
    QStringList events;

    // Without withDismiss the onDismiss callback stays unset, so a closing popover leaves no entry
    // and the log holds just the value reports. The picker has to cope with the missing callback
    // in those tests.
    explicit PickerWindow(const QString &value, bool withDismiss = true)
    {
        auto *central = new QWidget;
        auto *layout = new QVBoxLayout(central);
        layout->addWidget(field);
        CSSColorPicker::Callbacks callbacks;
        // The callbacks capture this, so a PickerWindow has to stay at its address for as long as
        // its picker can report. The unique_ptr member already rules out copying.
        callbacks.writeValue = [this](const QString &text) { events.append(QStringLiteral("write ") + text); };
        callbacks.onLiveColorChange = [this](const QString &text) { events.append(QStringLiteral("live ") + text); };
        callbacks.onCommit = [this](const QString &text) { events.append(QStringLiteral("commit ") + text); };
        if (withDismiss)
            callbacks.onDismiss = [this] { events.append(QStringLiteral("dismiss")); };
        picker = new CSSColorPicker(value, callbacks);
        layout->addWidget(picker);
        layout->addStretch();
        window->setCentralWidget(central);
        window->setGeometry(300, 100, 400, 300);
    }

    // The window goes first: a popover it closes on its way out still
    // reports into events.
    ~PickerWindow() { window.reset(); }

    // Activates the window, then gives the keyboard to the value field rather than the swatch.
    // Both steps are waited for, because activation and focus arrive through the event loop; false
    // means the window never got there and the test should stop.
    bool show()
    {
        window->show();
        QApplication::setActiveWindow(window.get());
        if (!QTest::qWaitForWindowActive(window.get()))
            return false;
        field->setFocus();
        return QTest::qWaitFor([this] { return field->hasFocus(); });
    }

    // Clicks the swatch and waits for the popover.
    ColorPickerPopover *open()
    {
        QTest::mouseClick(picker, Qt::LeftButton);
        return shown();
    }

    // Gives the popover's content once isActive accepts the popover. The result is null if it does
    // not, or if the content is of another type, so callers verify it before use. It does not open
    // anything, which makes it the way to look after a keyboard request or a second click.
    ColorPickerPopover *shown()
    {
        Popover *popover = picker->holder()->popover;
        if (!isActive(popover))
            return nullptr;
        return qobject_cast<ColorPickerPopover *>(popover->content());
    }

    // Returned as a QPointer so that a test can keep it across the closing: it turns null when the
    // popover is deleted, and that is what the tests wait for. Take it before the action that
    // closes the popover, as the holder may point elsewhere afterwards.
    QPointer<Popover> popover() const { return picker->holder()->popover.data(); }
};

// Null both when there is no panel at all and when the panel exists without a dialog, so tests can
// ask at any moment, also after the dialog was deleted.
QColorDialog *panelDialog()
{
    return ColorPanel::instance() ? ColorPanel::instance()->dialog() : nullptr;
}

// Matches the button's text exactly, case included, and gives null for anything that is no
// keyword. keysOnAFocusedChoice relies on that null when its choice is a palette colour.
QAbstractButton *keyword(ColorPickerPopover *content, const QString &text)
{
    for (QAbstractButton *button : content->keywordButtons()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// A point of window, in its coordinates, that popover does not cover.
std::optional<QPoint> pointOutside(QWidget *window, QWidget *popover)
{
    // Five pixels in from each edge, so the click lands in the window and not on its border. A 400
    // by 300 window yields the corners (5, 5), (394, 5), (5, 294) and (394, 294).
    const QRect inside = window->rect().adjusted(5, 5, -5, -5);
    for (const QPoint point : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()}) {
        // The popover's frame is in screen coordinates, so the candidate is mapped to the screen
        // for the comparison but returned in the window's own coordinates, the ones the click
        // needs.
        if (!popover->frameGeometry().contains(window->mapToGlobal(point)))
            return point;
    }
    return std::nullopt;
}

} // namespace

// Each private slot is a test that Qt Test runs in the order declared; a slot ending in _data
// fills the table for the slot of the same name, which then runs once per row. The tests share no
// fixture, so each one builds its windows and lets them go at its end, the shared panel included.
class tst_ColorPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newModel();
    void checkerboard();
    void swatch_data();
    void swatch();
    void swatchFocusRingStandsOut_data();
    void swatchFocusRingStandsOut();

    void paletteWithOneList();
    void palettePaging();
    void paletteTitles();
    void paletteRows_data();
    void paletteRows();
    void palettePicks();
    void pagingKeepsThePopoverInPlace();
    void standardLists();

    void fieldSubmits_data();
    void fieldSubmits();
    void keywords();
    void previewFollowsTheText();
    void autoFocus();
    void popoverLayout();

    void pickWritesCommitsClosesAndDismisses();
    void submitInThePopover();
    void closingWithoutChoice();
    void typedColoursShowLive_data();
    void typedColoursShowLive();
    void oneShownPopover();
    void keyboardRequest();
    void typedRightAfterOpeningArrives_data();
    void typedRightAfterOpeningArrives();
    void keysOnAFocusedChoice_data();
    void keysOnAFocusedChoice();
    void arrowsFollowThePaletteGrid_data();
    void arrowsFollowThePaletteGrid();
    void valueChangesReachTheField();

    void panelSession();
    void panelWithTextThatIsNoColour();
    void panelIgnoresOtherWindows();
    void panelHandOver();
    void panelOwnerGoesAway();
    void panelDeletedBySomeoneElse();
    void panelAfterItsSession();
    void ownerRemovedByItsOwnChange();
};

void tst_ColorPicker::newModel()
{
    ColorPickerModel model(QStringLiteral("#ABCDEF"));
    QCOMPARE(model.hexInput(), QStringLiteral("#ABCDEF"));
    QCOMPARE(model.paletteIndex(), 0);
    // The spy is attached after construction, so it counts just the one setHexInput below.
    // Listeners are told even though the text did not change, and code hanging on changed() must
    // not take the signal as proof of a new value.
    QSignalSpy changed(&model, &ColorPickerModel::changed);
    model.setHexInput(QStringLiteral("#ABCDEF"));
    QCOMPARE(changed.size(), 1); // also an equal value
}

void tst_ColorPicker::checkerboard()
{
    // Turns the flat list of squares into one string per row, G for grey and W for white. It
    // depends on the squares coming row by row from the left: a change of y is what ends a row.
    const auto pattern = [](QSizeF size) {
        QStringList rows;
        QString row;
        // No square starts at -1, so the first one counts as a new row; the check for a non-empty
        // row keeps that from adding a blank string.
        qreal y = -1;
        for (const CheckerboardView::Square &square : CheckerboardView::squares(size)) {
            if (square.rect.y() != y && !row.isEmpty()) {
                rows.append(row);
                row.clear();
            }
            y = square.rect.y();
            row += square.grey ? u'G' : u'W';
        }
        // The last row has no following square to end it, so it is added after the loop.
        rows.append(row);
        return rows;
    };
    // Squares are 4 wide, and an area that is not a multiple of 4 is covered by going over its
    // edge: 10 by 6 needs columns at 0, 4 and 8 and rows at 0 and 4, so three by two squares, the
    // last ending at (12, 8).
    QCOMPARE(pattern(QSizeF(10, 6)), (QStringList{"GWG", "WGW"}));
    const QStringList twenty = pattern(QSizeF(20, 20));
    QCOMPARE(twenty, (QStringList{"GWGWG", "WGWGW", "GWGWG", "WGWGW", "GWGWG"}));
    QCOMPARE(CheckerboardView::squares(QSizeF(10, 6)).last().rect, QRectF(8, 4, 4, 4)); // reaches past
}

void tst_ColorPicker::swatch_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QColor>("centre"); // the pixel at (10, 10): on a light grey square

    // Two thirds of 255 is 170, the grey that shows wherever the value has no colour to paint over
    // it.
    const QColor grey = QColor::fromRgbF(2.0 / 3, 2.0 / 3, 2.0 / 3);
    QTest::newRow("opaque blue") << "#3b82f6" << QColor(0x3b, 0x82, 0xf6);
    // Half of red over the grey 170: red becomes (255 + 170) / 2 = 212.5, rounded to 0xd5, while
    // green and blue become 170 / 2 = 85, which is 0x55.
    QTest::newRow("half red") << "rgba(255, 0, 0, 0.5)" << QColor(0xd5, 0x55, 0x55);
    QTest::newRow("transparent") << "transparent" << grey;
    // A variable, inherit and currentColor are valid CSS but name no colour that can be drawn
    // here, so they look the same as transparent and empty: the bare checkerboard.
    QTest::newRow("variable") << "var(--accent)" << grey;
    QTest::newRow("inherit") << "inherit" << grey;
    QTest::newRow("currentColor") << "currentColor" << grey;
    QTest::newRow("empty") << "" << grey;
}

void tst_ColorPicker::swatch()
{
    QFETCH(QString, value);
    QFETCH(QColor, centre);
    CSSColorPicker picker(value, {});
    QCOMPARE(picker.size(), QSize(20, 20));
    const QImage image = picker.grab().toImage();
    // Pixel 9 lies in the third square both ways, since squares are 4 wide and 9 / 4 gives index
    // 2. That square is grey in the pattern GWGWG, so the expected values are worked out against
    // grey and not white.
    const QColor pixel = image.pixelColor(9, 9);
    // Two steps per channel are allowed because blending half-transparent colours can round either
    // way.
    QVERIFY2(qAbs(pixel.red() - centre.red()) <= 2 && qAbs(pixel.green() - centre.green()) <= 2
                 && qAbs(pixel.blue() - centre.blue()) <= 2,
             qPrintable(pixel.name()));
}

void tst_ColorPicker::swatchFocusRingStandsOut_data()
{
    QTest::addColumn<QString>("value"); // "highlight": the palette's own accent

    QTest::newRow("the accent itself") << "highlight";
    QTest::newRow("blue") << "#3b82f6";
    QTest::newRow("white") << "#ffffff";
    QTest::newRow("black") << "#000000";
    QTest::newRow("mid grey") << "#777777";
    QTest::newRow("half blue") << "rgba(59, 130, 246, 0.5)";
    QTest::newRow("no colour") << "var(--accent)";
}

// The keyboard's ring on a swatch stands out from the swatch's own colour,
// whatever that is, the accent colour of the ring included.
void tst_ColorPicker::swatchFocusRingStandsOut()
{
    QFETCH(QString, value);
    QWidget window;
    // The accent depends on the platform's palette, so the row holds a marker that is replaced
    // here, once a widget exists to ask. It is the hardest case for a ring drawn in that same
    // accent.
    if (value == u"highlight")
        value = window.palette().color(QPalette::Highlight).name();
    auto *picker = new CSSColorPicker(value, {}, &window);
    // Something else in the window has to hold the focus while the plain picture is taken;
    // otherwise the swatch could get it on activation and both pictures would carry the ring.
    auto *other = new QLineEdit(&window);
    other->move(0, picker->height() + 10);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    const QImage plain = picker->grab().toImage();
    // The tab reason marks the focus as coming from the keyboard, which is the case the ring is
    // meant for.
    picker->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(picker->hasFocus());
    const QImage ringed = picker->grab().toImage();
    QCOMPARE(ringed.size(), plain.size());
    // Against the swatch as it shows without the ring, pixel by pixel.
    double strongest = 1;
    // The search starts at a ratio of 1, that of two equal colours, and looks only at pixels that
    // the ring changed. A ring that draws nothing thus stays at 1. The best pixel decides, so a
    // ring of two tones passes if one of them contrasts with what lies under it.
    for (int y = 0; y < ringed.height(); ++y) {
        for (int x = 0; x < ringed.width(); ++x) {
            if (ringed.pixel(x, y) != plain.pixel(x, y))
                strongest =
                    std::max(strongest, velorin::look::contrastRatio(ringed.pixelColor(x, y), plain.pixelColor(x, y)));
        }
    }
    QVERIFY2(strongest >= velorin::look::textContrast, qPrintable(QString::number(strongest)));
}

void tst_ColorPicker::paletteWithOneList()
{
    // Braces, not parentheses: model(QString()) would declare a function instead of an object.
    ColorPickerModel model{QString()};
    ColorPaletteGrid grid(&model, lists({{QStringLiteral("Only"), 12}}), nullptr);
    // With a single list there is nothing to page through, so no header is made and header() is
    // null. Code that reaches for title() or the arrow buttons has to check it first.
    QCOMPARE(grid.header(), nullptr);
    QCOMPARE(grid.swatches().size(), 12);

    ColorPaletteGrid none(&model, {}, nullptr);
    QCOMPARE(none.header(), nullptr);
    QVERIFY(none.swatches().isEmpty());
}

void tst_ColorPicker::palettePaging()
{
    ColorPickerModel model{QString()};
    ColorPaletteGrid grid(&model, lists({{QStringLiteral("A"), 3}, {QStringLiteral("B"), 5}, {QStringLiteral("C"), 0}}),
                          nullptr);
    QVERIFY(grid.header());
    QVERIFY(!grid.previousButton()->isEnabled());
    QVERIFY(grid.nextButton()->isEnabled());
    QCOMPARE(grid.title()->text(), QStringLiteral("A"));

    // A click moves the index in the model and the grid rebuilds its swatches from there, so the
    // size below is that of list B. Pointers to swatches taken before paging should not be kept.
    QTest::mouseClick(grid.nextButton(), Qt::LeftButton);
    QCOMPARE(model.paletteIndex(), 1);
    QCOMPARE(grid.title()->text(), QStringLiteral("B"));
    QCOMPARE(grid.swatches().size(), 5);
    QVERIFY(grid.previousButton()->isEnabled());

    grid.nextButton()->click();
    QCOMPARE(model.paletteIndex(), 2);
    QVERIFY(!grid.nextButton()->isEnabled());
    QVERIFY(grid.swatches().isEmpty()); // an empty list: no swatches, no placeholder
    grid.previousButton()->click();
    QVERIFY(grid.nextButton()->isEnabled());
    QCOMPARE(model.paletteIndex(), 1);

    // A second grid on the same model (the next popover) shows the same list.
    ColorPaletteGrid again(&model, lists({{QStringLiteral("A"), 3}, {QStringLiteral("B"), 5}}), nullptr);
    // The page is remembered by the model and not by the grid, hence B, the list at index 1,
    // without any click on this second grid.
    QCOMPARE(again.title()->text(), QStringLiteral("B"));
}

void tst_ColorPicker::paletteTitles()
{
    const QList<ColorList> named = lists({{QStringLiteral("First"), 1}, {QString(), 1}, {QString(), 1}});
    QCOMPARE(ColorPaletteGrid::titleOf(named, 0), QStringLiteral("First"));
    // An untitled list is called by its position counted from 1, so index 2 gives "Palette 3".
    // Named lists count along: the second list here would be 2, not 1.
    QCOMPARE(ColorPaletteGrid::titleOf(named, 2), QStringLiteral("Palette 3"));

    ColorPickerModel model{QString()};
    // Set before the grid is built, to show that a grid starts from the model's index instead of
    // resetting it to 0.
    model.setPaletteIndex(2);
    ColorPaletteGrid grid(&model, named, nullptr);
    QCOMPARE(grid.title()->text(), QStringLiteral("Palette 3"));
}

void tst_ColorPicker::paletteRows_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<QList<int>>("rows");
    // A grid shows at most 60 colours in rows of 10; entries past the sixtieth get no swatch.
    QTest::newRow("216 colours: the first 60") << 216 << QList<int>{10, 10, 10, 10, 10, 10};
    QTest::newRow("23 colours") << 23 << QList<int>{10, 10, 3};
    QTest::newRow("none") << 0 << QList<int>{};
}

void tst_ColorPicker::paletteRows()
{
    QFETCH(int, colours);
    QFETCH(QList<int>, rows);
    ColorPickerModel model{QString()};
    ColorPaletteGrid grid(&model, lists({{QStringLiteral("L"), colours}}), nullptr);
    // The grid is not shown in this test, so it is sized by hand before the positions of its
    // swatches are read.
    grid.adjustSize();
    QList<int> counted;
    int lastY = -1;
    // Counts rows by position: a new y opens a row, and each swatch adds one to the latest. With
    // 23 swatches y changes at 0, 10 and 20, giving 10, 10 and 3. An empty grid never enters the
    // loop and leaves an empty list, which is what its row expects.
    for (const PaletteSwatch *swatch : grid.swatches()) {
        if (swatch->y() != lastY) {
            counted.append(0);
            lastY = swatch->y();
            QCOMPARE(swatch->x(), grid.swatches().first()->x()); // each row starts at the left
        }
        ++counted.last();
    }
    QCOMPARE(counted, rows);
}

void tst_ColorPicker::pagingKeepsThePopoverInPlace()
{
    // The named colours fill pages of 60, 60 and 28: a shorter page must not
    // move the popover or the controls under the pointer.
    PickerWindow window(QStringLiteral("red"));
    QVERIFY(window.show());
    ColorPickerPopover *content = window.open();
    QVERIFY(content);
    ColorPaletteGrid *grid = content->paletteGrid();
    QVERIFY(grid && grid->header());
    // The reference positions are taken on the first page and in screen coordinates, so a move of
    // the popover shows up as well as a shift inside it.
    const QRect frame = window.popover()->frameGeometry();
    const QPoint panelButton = content->panelButton()->mapToGlobal(QPoint(0, 0));
    const QPoint next = grid->nextButton()->mapToGlobal(QPoint(0, 0));
    QStringList titles;
    while (grid->nextButton()->isEnabled()) {
        QTest::mouseClick(grid->nextButton(), Qt::LeftButton);
        titles.append(grid->title()->text());
        // A changed page may ask for a new layout that is carried out only in the event loop;
        // comparing before it ran would miss a jump.
        QCoreApplication::processEvents();
        QCOMPARE(window.popover()->frameGeometry(), frame);
        QCOMPARE(content->panelButton()->mapToGlobal(QPoint(0, 0)), panelButton);
        QCOMPARE(grid->nextButton()->mapToGlobal(QPoint(0, 0)), next);
    }
    // The loop would pass without checking anything if the next button were disabled from the
    // start, so at least two page turns are required.
    QVERIFY2(titles.size() >= 2, qPrintable(titles.join(u", ")));
}

void tst_ColorPicker::palettePicks()
{
    QList<ColorList> palette{{QStringLiteral("L"),
                              {{QStringLiteral("red"), QColor(255, 0, 0)},
                               {QStringLiteral("half red"), QColor::fromRgbF(1, 0, 0, 0.5)},
                               {QStringLiteral("nothing"), QColor()}}}};
    ColorPickerModel model{QString()};
    QStringList picks;
    ColorPaletteGrid grid(&model, palette, [&picks](const QString &text) { picks.append(text); });
    QCOMPARE(grid.swatches().size(), 2); // the invalid colour is skipped
    QCOMPARE(grid.swatches()[1]->toolTip(), QStringLiteral("half red"));
    QTest::mouseClick(grid.swatches()[0], Qt::LeftButton);
    QTest::mouseClick(grid.swatches()[1], Qt::LeftButton);
    // Picks are upper-case hex. An opaque colour has six digits, and a translucent one gets its
    // alpha as the last pair: 0.5 comes out as 127, or 7F. CSS wants alpha at the end, unlike Qt's
    // own #AARRGGBB form.
    QCOMPARE(picks, (QStringList{"#FF0000", "#FF00007F"}));
    QCOMPARE(model.paletteIndex(), 0);
    QCOMPARE(model.hexInput(), QString()); // the popover sets the field, not the grid
}

void tst_ColorPicker::standardLists()
{
    const QList<ColorList> &all = ColorLists::all();
    // Checked first, because the lines below index the list directly.
    QVERIFY(all.size() >= 4);
    QCOMPARE(all[0].name, QStringLiteral("Standard"));
    QCOMPARE(all[0].entries.size(), 48);
    QCOMPARE(all[1].name, QStringLiteral("System"));
    QCOMPARE(all[2].name, QStringLiteral("Custom"));
    QCOMPARE(all[2].entries.size(), 16);
    int named = 0;
    // From index 3 on there are just the pages of CSS names. Each holds no more than the 60 a grid
    // can show, so no named colour is cut off; 148 names make 60 + 60 + 28.
    for (qsizetype i = 3; i < all.size(); ++i) {
        QVERIFY(all[i].name.startsWith(QStringLiteral("CSS Named Colors")));
        QVERIFY(all[i].entries.size() <= 60);
        named += int(all[i].entries.size());
    }
    QCOMPARE(named, 148);
    // Compares addresses: both calls must return the same list, not an equal copy.
    QCOMPARE(&ColorLists::all(), &all); // read once
}

void tst_ColorPicker::fieldSubmits_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("submitted");
    QTest::newRow("empty") << "" << QStringList();
    // Blank text is not submitted at all, so Return in an empty field chooses nothing. Text that
    // is no colour is submitted like any other, since the field trims but does not judge.
    QTest::newRow("spaces and tabs") << " \t " << QStringList();
    QTest::newRow("trimmed") << "  #3b82f6  " << QStringList{"#3b82f6"};
    QTest::newRow("no colour") << "banana" << QStringList{"banana"};
}

void tst_ColorPicker::fieldSubmits()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, submitted);
    ColorPickerModel model{QString()};
    QStringList submits;
    // Of the callbacks, the first takes picks, the second submitted text and the third the request
    // for the panel. Here only the second is set, so the list fills from Return alone.
    ColorPickerPopover content(
        &model, false, {nullptr, [&submits](const QString &text) { submits.append(text); }, nullptr, nullptr}, {});
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    // As typed (a tab cannot be typed: it moves the focus).
    model.setHexInput(typed);
    content.field()->setFocus();
    QTest::keyClick(content.field(), Qt::Key_Return);
    QCOMPARE(submits, submitted);
    QCOMPARE(content.field()->text(), typed); // the spaces stay in the field
}

void tst_ColorPicker::keywords()
{
    ColorPickerModel model{QString()};
    QStringList picks;
    ColorPickerPopover content(&model, false,
                               {[&picks](const QString &text) { picks.append(text); }, nullptr, nullptr, nullptr}, {});
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    // Names the buttons that look highlighted. The sample is taken near the left edge, halfway
    // down, and a button counts as tinted when that pixel differs from the popover's base colour.
    const auto highlighted = [&content] {
        QStringList names;
        for (QAbstractButton *button : content.keywordButtons()) {
            // The tint is drawn, so read it back from the button's picture.
            const QImage image = button->grab().toImage();
            const QColor inside = image.pixelColor(3, image.height() / 2);
            if (inside != content.palette().color(QPalette::Base))
                names.append(button->text());
        }
        return names;
    };
    QCOMPARE(content.keywordButtons().size(), 3);
    QCOMPARE(content.keywordButtons()[0]->text(), QStringLiteral("transparent"));
    QCOMPARE(content.keywordButtons()[1]->text(), QStringLiteral("inherit"));
    QCOMPARE(content.keywordButtons()[2]->text(), QStringLiteral("currentColor"));

    QTest::mouseClick(keyword(&content, QStringLiteral("inherit")), Qt::LeftButton);
    QCOMPARE(picks, QStringList{"inherit"});
    // The keyword reached the field although the pick callback here only notes it, so the popover
    // sets its own text and does not wait for the owner to send it back.
    QCOMPARE(content.field()->text(), QStringLiteral("inherit"));
    QCOMPARE(highlighted(), QStringList{"inherit"});

    retype(content.field(), QStringLiteral("currentColor"));
    QCOMPARE(highlighted(), QStringList{"currentColor"});
    // The highlight needs the exact keyword: another case or a leading space ends it, even though
    // a submitted text would have its spaces trimmed.
    retype(content.field(), QStringLiteral("currentcolor"));
    QCOMPARE(highlighted(), QStringList());
    retype(content.field(), QStringLiteral(" currentColor"));
    QCOMPARE(highlighted(), QStringList());
    // Still the one pick from the click: typing a keyword highlights its button without choosing
    // it.
    QCOMPARE(picks.size(), 1);
}

void tst_ColorPicker::previewFollowsTheText()
{
    ColorPickerModel model(QStringLiteral("#ff000080"));
    ColorPickerPopover content(&model, false, {}, {});
    // The last pair of the CSS text is the alpha, 0x80 = 128, while red stays 255.
    QCOMPARE(content.preview()->color(), std::optional<QColor>(QColor(255, 0, 0, 128)));
    model.setHexInput(QStringLiteral("banana"));
    // Text without a colour gives the preview a fully transparent colour rather than an empty
    // optional, so it can be dereferenced here.
    QCOMPARE(content.preview()->color()->alpha(), 0); // the bare checkerboard
    QCOMPARE(content.field()->text(), QStringLiteral("banana"));
    model.setHexInput(QStringLiteral("inherit"));
    QCOMPARE(content.preview()->color()->alpha(), 0);
}

void tst_ColorPicker::autoFocus()
{
    QWidget other;
    auto *otherField = new QLineEdit(&other);
    other.show();
    QApplication::setActiveWindow(&other);
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Focus starts in a field outside both popovers, so one that claims it has to take it away.
    otherField->setFocus();

    ColorPickerModel model{QString()};
    // The two differ only in the second argument, which asks for focus on showing. Both get a
    // parent, which owns them.
    auto *manual = new ColorPickerPopover(&model, false, {}, {}, &other);
    auto *automatic = new ColorPickerPopover(&model, true, {}, {}, &other);
    manual->show();
    automatic->show();
    QTRY_VERIFY(automatic->field()->hasFocus());
    QVERIFY(!manual->field()->hasFocus());
}

void tst_ColorPicker::popoverLayout()
{
    ColorPickerModel model(QStringLiteral("#123456"));
    bool opened = false;
    ColorPickerPopover content(
        &model, false, {nullptr, nullptr, [&opened] { opened = true; }, nullptr},
        lists({{QStringLiteral("a very long palette name that cannot fit in the header at all"), 60}, {QString(), 1}}));
    content.show();
    QVERIFY(QTest::qWaitForWindowExposed(&content));
    // The width stays fixed even though the first palette's name is far too long for it; the
    // header has to give way, not the popover.
    QCOMPARE(content.width(), 260);
    QCOMPARE(content.field()->placeholderText(), QStringLiteral("e.g. #3b82f6"));
    QCOMPARE(content.panelButton()->toolTip(), QStringLiteral("Open Color Panel"));
    QVERIFY(content.findChild<QLabel *>() && content.findChildren<QLabel *>().first()->text() == u"Hex / CSS value");
    QTest::mouseClick(content.panelButton(), Qt::LeftButton);
    QVERIFY(opened);
    // Asking for the panel is a request to the owner and leaves the text untouched.
    QCOMPARE(model.hexInput(), QStringLiteral("#123456"));
}

void tst_ColorPicker::pickWritesCommitsClosesAndDismisses()
{
    PickerWindow shown(QStringLiteral("#000000"));
    QVERIFY(shown.show());
    // Set before opening, so that the popover is built with this list and the first swatch is the
    // red one.
    shown.picker->setColorLists({{QStringLiteral("L"), {{QStringLiteral("red"), QColor(255, 0, 0)}}}});
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QPointer<Popover> popover = shown.popover();
    QTest::mouseClick(content->paletteGrid()->swatches().first(), Qt::LeftButton);
    QTRY_VERIFY(popover.isNull());
    // A pick goes straight from write to commit with no live report, and dismiss comes last, so an
    // owner that tidies up on dismiss has its final value by then.
    QCOMPARE(shown.events, (QStringList{"write #FF0000", "commit #FF0000", "dismiss"}));
    QCOMPARE(shown.picker->value(), QStringLiteral("#FF0000"));
    QCOMPARE(shown.picker->model()->hexInput(), QStringLiteral("#FF0000"));
}

void tst_ColorPicker::submitInThePopover()
{
    PickerWindow shown(QStringLiteral("red"), false);
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QCOMPARE(content->field()->text(), QStringLiteral("red"));
    QPointer<Popover> popover = shown.popover();
    // The live pair in the log comes from typing: " b" to " blu" are no colours and " blue" is,
    // while the trailing space changes nothing after trimming. Return then writes and commits the
    // trimmed text once more.
    retype(content->field(), QStringLiteral(" blue "));
    QTest::keyClick(content->field(), Qt::Key_Return);
    QTRY_VERIFY(popover.isNull());
    QCOMPARE(shown.events, (QStringList{"write blue", "live blue", "write blue", "commit blue"}));
}

void tst_ColorPicker::closingWithoutChoice()
{
    PickerWindow shown(QStringLiteral("red"));
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    retype(content->field(), QStringLiteral("#12"));
    QPointer<Popover> popover = shown.popover();
    popover->close();
    QTRY_VERIFY(popover.isNull());
    // "#12" is no CSS colour, so nothing was written on the way and nothing has to be put back:
    // the log holds just the dismissal.
    QCOMPARE(shown.events, QStringList{"dismiss"});
    QCOMPARE(shown.picker->value(), QStringLiteral("red"));

    // The old content went with its popover, so the pointer is fetched anew.
    content = shown.open();
    QVERIFY(content);
    QCOMPARE(content->field()->text(), QStringLiteral("#12")); // the typed text is kept
    shown.popover()->close();
}

// A colour typed into the field is written and reported live on every
// keystroke that makes one; only Return chooses it. A popover that ends
// otherwise puts the value it opened with back, written, reported and
// committed once, so nothing changes. Text that is no colour does neither.
void tst_ColorPicker::typedColoursShowLive_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("events");

    // The tail shared by the endings that undo a typed colour: the opening value is written, shown
    // and committed before the dismissal, so that the owner's last commit is again what it had.
    const QStringList back = {"write red", "live red", "commit red", "dismiss"};
    QTest::newRow("colour, Return") << "#00f"
                                    << "return"
                                    << QStringList{"write #00f", "live #00f", "write #00f", "commit #00f", "dismiss"};
    QTest::newRow("colour, click outside") << "#00f"
                                           << "click outside" << QStringList{"write #00f", "live #00f"} + back;
    QTest::newRow("colour, Escape") << "SeaGreen"
                                    << "escape" << QStringList{"write SeaGreen", "live SeaGreen"} + back;
    QTest::newRow("colour, another opening") << "#00f"
                                             << "reopen" << QStringList{"write #00f", "live #00f"} + back;
    // Typing passes through #3, #3b, #3b8, #3b82, #3b82f and #3b82f6. Those with three, four or
    // six digits are colours, so there are three reports; the one with five digits is skipped.
    QTest::newRow("each colour on the way shows")
        << "#3b82f6"
        << "close"
        << QStringList{"write #3b8", "live #3b8", "write #3b82", "live #3b82", "write #3b82f6", "live #3b82f6"} + back;
    QTest::newRow("spaces trimmed, reported once") << " tan  "
                                                   << "close" << QStringList{"write tan", "live tan"} + back;
    QTest::newRow("no colour") << "banana"
                               << "close" << QStringList{"dismiss"};
    QTest::newRow("no colour, Escape") << "inherit"
                                       << "escape" << QStringList{"dismiss"};
    // Once "red" is complete it equals the value already set, so there is no report and nothing to
    // put back.
    QTest::newRow("the value it opened with") << "red"
                                              << "close" << QStringList{"dismiss"};
    // The stop at #00f was a colour and was written. Adding x sends nothing new, but the closing
    // still has to undo that earlier write.
    QTest::newRow("no colour after a colour, closed")
        << "#00fx"
        << "click outside" << QStringList{"write #00f", "live #00f"} + back;
    // The panel carries on from the typed colour, so the value is not put back when the popover
    // goes. The dismissal comes first and the commit follows when the panel closes.
    QTest::newRow("colour, then the panel takes over")
        << "#00f"
        << "panel" << QStringList{"write #00f", "live #00f", "dismiss", "commit #00f"};
}

void tst_ColorPicker::typedColoursShowLive()
{
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QStringList, events);

    PickerWindow shown(QStringLiteral("red"));
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QPointer<Popover> popover = shown.popover();
    retype(content->field(), typed);
    // The field keeps the text as typed while the value follows it.
    QCOMPARE(content->field()->text(), typed);

    if (ending == u"return") {
        QTest::keyClick(content->field(), Qt::Key_Return);
    } else if (ending == u"escape") {
        QTest::keyClick(content->field(), Qt::Key_Escape);
    } else if (ending == u"click outside") {
        const std::optional<QPoint> outside = pointOutside(shown.window.get(), popover);
        QVERIFY(outside);
        // Sent to the native window rather than to a widget, so it takes the same route as a click
        // from the platform and the popover's handling of outside clicks gets to see it.
        QTest::mouseClick(shown.window->windowHandle(), Qt::LeftButton, {}, *outside);
    } else if (ending == u"reopen") {
        shown.picker->click();
        QVERIFY(shown.shown());
    } else if (ending == u"panel") {
        QTest::mouseClick(content->panelButton(), Qt::LeftButton);
        QTRY_VERIFY(popover.isNull());
        QVERIFY(panelDialog() && panelDialog()->isVisible());
        // The panel starts from the colour just typed, #00f, and not from the red the popover
        // opened with.
        QCOMPARE(panelDialog()->currentColor(), QColor(0, 0, 255));
        panelDialog()->close();
    } else {
        popover->close();
    }
    QTRY_VERIFY(popover.isNull());
    QTRY_COMPARE(shown.events, events);

    // With several events the last is the dismissal and the one before it the commit, whose text
    // after the first space is the final value: "commit red" gives "red". A lone dismiss means the
    // value never changed. In the panel row the commit itself comes last.
    const QString last = events.size() > 1 ? events.at(events.size() - 2).section(u' ', 1) : QStringLiteral("red");
    QCOMPARE(shown.picker->value(), ending == u"panel" ? events.last().section(u' ', 1) : last);
    // Closed only after the log was compared, since the second popover adds a dismissal of its
    // own.
    if (ending == u"reopen")
        shown.popover()->close();
}

void tst_ColorPicker::oneShownPopover()
{
    PickerWindow shown(QStringLiteral("red"));
    QVERIFY(shown.show());
    QVERIFY(shown.open());
    QPointer<Popover> first = shown.popover();
    // A second opening while the first popover is up replaces it. click() goes to the button
    // itself, so no outside click closes the first popover beforehand.
    shown.picker->click();
    QVERIFY(shown.shown());
    QTRY_VERIFY(first.isNull());
    QCOMPARE(shown.window->findChildren<Popover *>().size(), 1);
    QCOMPARE(shown.events, QStringList{"dismiss"}); // the replaced one
    shown.popover()->close();
    QTRY_COMPARE(shown.events.size(), 2);
}

void tst_ColorPicker::keyboardRequest()
{
    PickerWindow shown(QStringLiteral("red"));
    QVERIFY(shown.show());
    shown.picker->requestOpenFromKeyboard();
    ColorPickerPopover *content = shown.shown();
    QVERIFY(content);
    QTRY_VERIFY(content->field()->hasFocus());
    // Below the focused field.
    QVERIFY(shown.popover()->geometry().top() > shown.field->mapToGlobal(QPoint(0, shown.field->height())).y());
    shown.popover()->close();
}

void tst_ColorPicker::typedRightAfterOpeningArrives_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("the row's request") << u"request"_qs;
    QTest::newRow("Space on the swatch") << u"space"_qs;
    QTest::newRow("Return on the swatch") << u"return"_qs;
}

// Opened from the keyboard, the popover's field has the keyboard as it
// shows: a colour typed at once, before any timer runs, is not lost.
void tst_ColorPicker::typedRightAfterOpeningArrives()
{
    QFETCH(QString, how);
    PickerWindow shown(QStringLiteral("red"));
    QVERIFY(shown.show());
    if (how == u"request") {
        shown.picker->requestOpenFromKeyboard();
    } else {
        shown.picker->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(shown.picker->hasFocus());
        QTest::keyClick(shown.picker, how == u"space" ? Qt::Key_Space : Qt::Key_Return);
    }
    // From here to the typing nothing waits or runs the event loop: plain checks instead of the
    // QTRY ones, and the content read straight from the holder. Adding a wait would hide focus
    // that is set too late.
    QPointer<Popover> popover = shown.popover();
    QVERIFY(popover);
    auto *content = qobject_cast<ColorPickerPopover *>(popover->content());
    QVERIFY(content);
    QCOMPARE(QApplication::focusWidget(), content->field());
    content->field()->selectAll();
    // Keys go to whatever holds the focus, as they would for a user, and not to the field by name.
    QTest::keyClicks(QApplication::focusWidget(), u"#00ff00"_qs);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(popover.isNull());
    // Only the commit is looked for, because typing #00ff00 also passes through #00f and #00ff,
    // each reported live before it.
    QVERIFY2(shown.events.contains(u"commit #00ff00"_qs), qPrintable(shown.events.join(u", "_qs)));
}

void tst_ColorPicker::arrowsFollowThePaletteGrid_data()
{
    QTest::addColumn<int>("from"); // swatch indexes of 23: rows of 10, 10 and 3
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("to");

    QTest::newRow("Down: the swatch below") << 4 << QList<int>{Qt::Key_Down} << 14;
    // From 7 to 17, then towards 27, which does not exist with 23 swatches; the focus goes to the
    // last one, 22, rather than staying put.
    QTest::newRow("Down twice: into a shorter row, its last") << 7 << QList<int>{Qt::Key_Down, Qt::Key_Down} << 22;
    // Swatch 21 is already in the last row, so Down does nothing; only a move from a row above
    // falls back to the last swatch.
    QTest::newRow("Down on the last row stays") << 21 << QList<int>{Qt::Key_Down} << 21;
    QTest::newRow("Down above a missing swatch of the last row") << 15 << QList<int>{Qt::Key_Down} << 22;
    QTest::newRow("Up: the swatch above") << 22 << QList<int>{Qt::Key_Up} << 12;
    QTest::newRow("Up on the first row stays") << 3 << QList<int>{Qt::Key_Up} << 3;
    QTest::newRow("Right along the row") << 4 << QList<int>{Qt::Key_Right, Qt::Key_Right} << 6;
    // Rows do not wrap: 9 ends the first row, and Right does not go on to 10.
    QTest::newRow("Right at a row's end stays") << 9 << QList<int>{Qt::Key_Right} << 9;
    QTest::newRow("Left at a row's start stays") << 10 << QList<int>{Qt::Key_Left} << 10;
    QTest::newRow("Right at the last stays") << 22 << QList<int>{Qt::Key_Right} << 22;
    // 0, down to 10, right to 11, down to 21, left to 20.
    QTest::newRow("around the grid") << 0 << QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left} << 20;
}

// The arrow keys go where the swatches stand, and Return picks the one
// they reached.
void tst_ColorPicker::arrowsFollowThePaletteGrid()
{
    QFETCH(int, from);
    QFETCH(QList<int>, keys);
    QFETCH(int, to);
    PickerWindow shown(QStringLiteral("#000000"));
    QVERIFY(shown.show());
    shown.picker->setColorLists(lists({{QStringLiteral("L"), 23}}));
    shown.picker->requestOpenFromKeyboard();
    ColorPickerPopover *content = shown.shown();
    QVERIFY(content);
    // A reference to the grid's own list, to be used only while the popover is open.
    const QList<PaletteSwatch *> &swatches = content->paletteGrid()->swatches();
    QCOMPARE(swatches.size(), 23);
    swatches[from]->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(swatches[from]->hasFocus());

    // Each key goes to the swatch that the one before it reached, so the focus itself carries the
    // position through the sequence.
    for (const int key : std::as_const(keys))
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), swatches[to]);
    // Read before Return is pressed: the pick closes the popover, and the swatch goes with it.
    const QString hex = swatches[to]->hex();
    QPointer<Popover> popover = shown.popover();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(popover.isNull());
    QVERIFY2(shown.events.contains(u"commit "_qs + hex), qPrintable(shown.events.join(u", "_qs)));
}

void tst_ColorPicker::keysOnAFocusedChoice_data()
{
    QTest::addColumn<QString>("choice"); // a palette colour's name or a keyword
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("picked"); // empty: nothing picked, the popover stays

    QTest::newRow("Space on a swatch") << "red" << int(Qt::Key_Space) << Qt::KeyboardModifiers() << "#FF0000";
    QTest::newRow("Return on a swatch") << "red" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "#FF0000";
    // The keypad's Enter is a separate key in Qt and comes with the keypad modifier, so a check
    // for Return without modifiers would miss it.
    QTest::newRow("keypad Enter on a swatch")
        << "green" << int(Qt::Key_Enter) << Qt::KeyboardModifiers(Qt::KeypadModifier) << "#00FF00";
    QTest::newRow("Return on a keyword") << "inherit" << int(Qt::Key_Return) << Qt::KeyboardModifiers() << "inherit";
    QTest::newRow("Shift+Return is left alone")
        << "red" << int(Qt::Key_Return) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "";
}

// Opened from the keyboard, the popover is driven to the end by keys.
void tst_ColorPicker::keysOnAFocusedChoice()
{
    QFETCH(QString, choice);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, picked);
    PickerWindow shown(QStringLiteral("#000000"));
    QVERIFY(shown.show());
    shown.picker->setColorLists(
        {{QStringLiteral("L"),
          {{QStringLiteral("red"), QColor(255, 0, 0)}, {QStringLiteral("green"), QColor(0, 255, 0)}}}});
    shown.picker->requestOpenFromKeyboard();
    ColorPickerPopover *content = shown.shown();
    QVERIFY(content);
    QTRY_VERIFY(content->field()->hasFocus());
    // Null for a colour name; the loop below then looks for the swatch. The names in this palette
    // do not clash with a keyword, so exactly one of the two lookups finds a target.
    QAbstractButton *target = keyword(content, choice);
    for (PaletteSwatch *swatch : content->paletteGrid()->swatches()) {
        if (swatch->entry().name == choice)
            target = swatch;
    }
    QVERIFY(target);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QPointer<Popover> popover = shown.popover();

    QTest::keyClick(target, Qt::Key(key), modifiers);
    // A pick closes the popover before the key event returns.
    if (picked.isEmpty()) {
        // No waiting here: the popover must still be up, and nothing reported, right after the
        // key.
        QVERIFY(!popover.isNull() && popover->isVisible());
        QVERIFY(shown.events.isEmpty());
        popover->close();
        QTRY_VERIFY(popover.isNull());
        return;
    }
    QTRY_VERIFY(popover.isNull());
    QCOMPARE(shown.events, (QStringList{"write " + picked, "commit " + picked, "dismiss"}));
    QCOMPARE(shown.picker->value(), picked);
}

void tst_ColorPicker::valueChangesReachTheField()
{
    PickerWindow shown(QStringLiteral("red"));
    shown.picker->setValue(QStringLiteral("#00FF00"));
    QCOMPARE(shown.picker->model()->hexInput(), QStringLiteral("#00FF00"));
    // A value set from outside reaches the model, and with it the field of a later popover, but is
    // not echoed to the callbacks. An owner can therefore call setValue from its own change
    // handling without a loop.
    QVERIFY(shown.events.isEmpty());
}

void tst_ColorPicker::panelSession()
{
    PickerWindow shown(QStringLiteral("red"));
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QPointer<Popover> popover = shown.popover();
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    QTRY_VERIFY(popover.isNull());
    QColorDialog *dialog = panelDialog();
    QVERIFY(dialog && dialog->isVisible());
    // Without buttons the dialog has no accept or cancel: closing it is what ends a session. It is
    // not modal either, so the windows behind it stay usable while it is open.
    QVERIFY(dialog->testOption(QColorDialog::NoButtons));
    QVERIFY(dialog->testOption(QColorDialog::ShowAlphaChannel));
    QVERIFY(dialog->testOption(QColorDialog::DontUseNativeDialog));
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->currentColor(), QColor(255, 0, 0));
    // Giving the dialog its starting colour must not count as a change, or opening the panel would
    // already turn "red" into "#FF0000".
    QCOMPARE(shown.events, QStringList{"dismiss"}); // the red it starts with is not reported
    QVERIFY(shown.picker->panel()->isOpen());

    // Closed at once: the text it was opened with.
    dialog->close();
    // With no change made, the commit carries the original text and not the dialog's hex for it.
    QCOMPARE(shown.events, (QStringList{"dismiss", "commit red"}));
    QVERIFY(!shown.picker->panel()->isOpen());

    // Changes are written live in upper-case hex; the closing commits the last.
    shown.events.clear();
    shown.picker->click();
    content = shown.shown();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    // (Each step changes the colour or its alpha, not both: the dialog
    // reports those one after the other.)
    dialog->setCurrentColor(QColor(255, 0, 0, 127));
    QCOMPARE(shown.picker->value(), QStringLiteral("#FF00007F"));
    QCOMPARE(shown.picker->model()->hexInput(), QStringLiteral("#FF00007F"));
    dialog->setCurrentColor(QColor(0x3b, 0x82, 0xf6, 127));
    dialog->close();
    QTRY_VERIFY(!shown.popover());
    // Each change gives a write and a live report, in that order, and the closing adds a single
    // commit of the last value. The dismissal stands first because the popover had closed before
    // the panel changed anything.
    QCOMPARE(shown.events,
             (QStringList{"dismiss", "write #FF00007F", "live #FF00007F", "write #3B82F67F", "live #3B82F67F",
                          "commit #3B82F67F"}));
}

void tst_ColorPicker::panelWithTextThatIsNoColour()
{
    PickerWindow shown(QStringLiteral("var(--accent)"), false);
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    // Holds after the earlier panel tests too: the panel goes with the last picker, so no dialog
    // is left over from their windows.
    QCOMPARE(panelDialog(), nullptr); // made when first opened
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    QColorDialog *dialog = panelDialog();
    QVERIFY(dialog);
    dialog->close();
    dialog->setCurrentColor(QColor(1, 2, 3)); // between sessions: nobody hears of it
    // Drops the commit of the first session, so the final check sees the second one alone.
    shown.events.clear();
    shown.window->windowHandle()->requestActivate();
    QVERIFY(shown.show());
    content = shown.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    // The text var(--accent) gives no colour to start from, so the dialog keeps the one it last
    // had, even one set between sessions.
    QCOMPARE(dialog->currentColor(), QColor(1, 2, 3)); // kept
    dialog->close();
    // The variable comes back as it was: a session without a change must not replace it with the
    // hex the dialog happens to show.
    QCOMPARE(shown.events, QStringList{"commit var(--accent)"});
}

void tst_ColorPicker::panelIgnoresOtherWindows()
{
    PickerWindow shown(QStringLiteral("red"), false);
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    // An unrelated top-level window that opens and closes during the session must not be taken for
    // the panel closing.
    QWidget sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.close();
    QVERIFY(shown.picker->panel()->isOpen());
    QVERIFY(shown.events.isEmpty());
    panelDialog()->close();
    QCOMPARE(shown.events, QStringList{"commit red"});
}

void tst_ColorPicker::panelHandOver()
{
    PickerWindow first(QStringLiteral("red"), false);
    QVERIFY(first.show());
    ColorPickerPopover *content = first.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    QColorDialog *dialog = panelDialog();
    dialog->setCurrentColor(QColor(0, 0, 255));

    PickerWindow second(QStringLiteral("#00FF00"), false);
    QVERIFY(second.show());
    content = second.open();
    QVERIFY(content);
    // The second picker takes over the one dialog while the first still has a session. That
    // session has to end, with its commit, before the starting colour of the new owner is set;
    // otherwise the first would be sent the green.
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    // The first picker's session ended with its last colour.
    QCOMPARE(first.events, (QStringList{"write #0000FF", "live #0000FF", "commit #0000FF"}));
    QVERIFY(!first.picker->panel()->isOpen());
    QCOMPARE(ColorPanel::instance()->owner(), second.picker->panel());
    QCOMPARE(dialog->currentColor(), QColor(0, 255, 0));

    // From now on only the second hears the panel.
    dialog->setCurrentColor(QColor(0x11, 0x22, 0x33));
    dialog->close();
    // Still its write, live and commit from before the hand-over.
    QCOMPARE(first.events.size(), 3);
    QCOMPARE(second.events, (QStringList{"write #112233", "live #112233", "commit #112233"}));
}

// Closing every top-level window deletes the panel's dialog too: the
// session ends with its commit, and the next opening has a dialog again.
void tst_ColorPicker::panelDeletedBySomeoneElse()
{
    PickerWindow shown(QStringLiteral("red"), false);
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    panelDialog()->setCurrentColor(QColor(0x44, 0x55, 0x66));
    // Deleted directly, without a close, so the session has to notice the destruction by itself.
    // The panel must also forget the pointer, which the null check below confirms.
    delete panelDialog();
    QCOMPARE(shown.events, (QStringList{"write #445566", "live #445566", "commit #445566"}));
    QCOMPARE(panelDialog(), nullptr);
    QVERIFY(!shown.picker->panel()->isOpen());

    shown.events.clear();
    // The offscreen platform leaves no window focused after the one that had
    // the focus was deleted.
    shown.window->windowHandle()->requestActivate();
    QVERIFY(shown.show());
    // Opening again has to make a new dialog and connect to it; the changes below show that the
    // new one is heard.
    content = shown.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    QVERIFY(panelDialog() && panelDialog()->isVisible());
    panelDialog()->setCurrentColor(QColor(0x77, 0x88, 0x99));
    panelDialog()->close();
    QCOMPARE(shown.events, (QStringList{"write #778899", "live #778899", "commit #778899"}));
}

void tst_ColorPicker::panelOwnerGoesAway()
{
    PickerWindow owner(QStringLiteral("red"), false);
    // Not shown or opened: it only has to exist, since the panel would otherwise go with the
    // owner, and the checks on dialog after the deletion need it alive.
    PickerWindow other(QStringLiteral("blue"), false); // keeps the panel alive
    QVERIFY(owner.show());
    ColorPickerPopover *content = owner.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    QColorDialog *dialog = panelDialog();
    dialog->setCurrentColor(QColor(0x44, 0x55, 0x66));
    QCOMPARE(owner.events, (QStringList{"write #445566", "live #445566"}));

    // The row is removed: the session ends with a commit of the live colour.
    QStringList events;
    // The log is copied at the moment QObject announces the destruction. That comes after the
    // picker's own destructor has run, so a commit found in the copy was sent during the teardown
    // and not by some later event.
    QObject::connect(owner.picker, &QObject::destroyed, [&events, &owner] { events = owner.events; });
    delete owner.picker;
    QCOMPARE(events, (QStringList{"write #445566", "live #445566", "commit #445566"}));
    QVERIFY(!dialog->isVisible());
    // The panel itself stays for the other picker, hidden and without an owner.
    QCOMPARE(ColorPanel::instance()->owner(), nullptr);

    // Nothing reaches anybody afterwards.
    dialog->setCurrentColor(QColor(0x77, 0x88, 0x99));
    QCOMPARE(owner.events.size(), 3);
    QVERIFY(other.events.isEmpty());
}

void tst_ColorPicker::panelAfterItsSession()
{
    PickerWindow shown(QStringLiteral("red"), false);
    QVERIFY(shown.show());
    ColorPickerPopover *content = shown.open();
    QVERIFY(content);
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    QColorDialog *dialog = panelDialog();
    dialog->close();
    QCOMPARE(shown.events, QStringList{"commit red"});
    // Closed: changes and another closing are ignored.
    dialog->setCurrentColor(QColor(9, 9, 9));
    // Showing the dialog by hand starts no session, so closing it again brings no second commit.
    dialog->show();
    dialog->close();
    QCOMPARE(shown.events, QStringList{"commit red"});
}

void tst_ColorPicker::ownerRemovedByItsOwnChange()
{
    // The row that takes a live value is rebuilt at once, picker and all.
    QStringList events;
    // Declared after events, so it is destroyed first and anything reported while it closes still
    // has a log to go to.
    QMainWindow window;
    CSSColorPicker::Callbacks callbacks;
    QPointer<CSSColorPicker> picker;
    // Takes picker by reference because the pointer is filled in only after the callbacks are
    // built.
    callbacks.writeValue = [&events, &picker](const QString &text) {
        events.append(QStringLiteral("write ") + text);
        // The picker is deleted from inside its own callback. Whatever calls writeValue therefore
        // has to check that the picker is still there before it goes on, here before the live
        // report.
        delete picker;
    };
    callbacks.onLiveColorChange = [&events](const QString &text) { events.append(QStringLiteral("live ") + text); };
    callbacks.onCommit = [&events](const QString &text) { events.append(QStringLiteral("commit ") + text); };
    picker = new CSSColorPicker(QStringLiteral("red"), callbacks);
    window.setCentralWidget(picker);
    window.show();
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::mouseClick(picker, Qt::LeftButton);
    QPointer<Popover> popover = picker->holder()->popover.data();
    QVERIFY(isActive(popover));
    auto *content = qobject_cast<ColorPickerPopover *>(popover->content());
    QTest::mouseClick(content->panelButton(), Qt::LeftButton);
    // Held in a QPointer, as the dialog is expected to disappear together with the panel.
    QPointer<QColorDialog> dialog = panelDialog();
    dialog->setCurrentColor(QColor(0x10, 0x20, 0x30));
    QVERIFY(picker.isNull());
    // The deletion ends the session with a commit of the colour just written. The live report that
    // would follow the write is dropped, as it would reach the owner after the final value.
    QCOMPARE(events, (QStringList{"write #102030", "commit #102030"})); // nothing live after the commit
    QTRY_VERIFY(dialog.isNull());                                       // the last picker took the panel with it
}

// Supplies main() with an application object and runs the slots. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_ColorPicker)
#include "tst_colorpicker.moc"
