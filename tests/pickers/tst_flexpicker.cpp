/*
 * Checks the flex property picker at two levels: the diagram geometry computed for a keyword and a
 * box size, and the popover that lays out option cells, marks the current value and reports picks.
 * Diagram tests pass both the expected and the computed items through describe(), so a mismatch
 * prints readable rectangles. Widget tests go through the Popover fixture, whose show() has to run
 * before column() or cell(), because it creates the widget they read. A slot ending in _data fills
 * the table that the slot of the same name runs over, row by row.
 */
#include "pickers/FlexDiagrams.h"
#include "pickers/FlexOptionGrid.h"
#include "pickers/FlexPropertyPopover.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace velorin::pickers;
using Kind = FlexDiagram::Kind;

// Kind is a column type in diagrams_data(), so its values are stored and fetched through the
// metatype system. The macro has to stand at global scope with the fully qualified name.
Q_DECLARE_METATYPE(velorin::pickers::FlexDiagram::Kind)

namespace {

// Readable on failure: "x,y,w,h@opacity" with two decimals.
QStringList describe(const QList<DiagramItem> &items)
{
    // Rounding to two decimals lets the tables hold shortened values: an expected 11.3889 and a
    // computed 11.38888... both become 11.39.
    QStringList lines;
    for (const DiagramItem &item : items) {
        QString line = QStringLiteral("%1,%2,%3,%4")
                           .arg(item.rect.x(), 0, 'f', 2)
                           .arg(item.rect.y(), 0, 'f', 2)
                           .arg(item.rect.width(), 0, 'f', 2)
                           .arg(item.rect.height(), 0, 'f', 2);
        if (item.opacity != 1.0)
            line += QStringLiteral("@%1").arg(item.opacity, 0, 'f', 2);
        lines.append(line);
    }
    return lines;
}

// Three such cells take 208 of the 224 pixels and leave 16, two gaps of 8. The same gap gives four
// columns (224 - 24) / 4 = 50, the width layout() expects for flex-direction.
constexpr qreal third = 69.0 + 1.0 / 3.0; // a three-column cell in the 224-pixel grid

// Expected strings for bars that share top, width and height and differ in x. Opacity keeps its
// default, and the order of xs is kept, since the lists are compared item by item.
QStringList row(std::initializer_list<qreal> xs, qreal y, qreal width, qreal height)
{
    QList<DiagramItem> items;
    for (const qreal x : xs)
        items.append({QRectF(x, y, width, height)});
    return describe(items);
}

// Holds one open popover together with the keywords it has reported. The pick callback captures
// this object's address, so a Popover has to stay where it is while its widget lives.
struct Popover
{
    // Declared before the widget so that it is destroyed after it; the callback held by the widget
    // appends to this list. It is not cleared by show(), so picks from successive popovers
    // accumulate.
    QStringList picks;
    std::unique_ptr<FlexPropertyPopover> widget;

    // Replaces any earlier popover, so cell pointers taken before a second call must not be used
    // after it. False means the window was not exposed within the wait.
    bool show(const QString &property, const QString &current)
    {
        widget = std::make_unique<FlexPropertyPopover>(property, current,
                                                       [this](const QString &keyword) { picks.append(keyword); });
        widget->show();
        return QTest::qWaitForWindowExposed(widget.get());
    }

    // Collects one string per cell in grid order, so a whole property can be compared as a single
    // list. The grid is dereferenced unchecked: use it only for properties that have one.
    QStringList column(const std::function<QString(const OptionCell *)> &read) const
    {
        QStringList values;
        for (const OptionCell *cell : widget->grid()->cells())
            values.append(read(cell));
        return values;
    }

    // Exact, case-sensitive lookup. It returns null when no cell has the keyword, so callers pass
    // keywords that options_data() lists for the open property.
    OptionCell *cell(const QString &keyword) const
    {
        for (OptionCell *cell : widget->grid()->cells()) {
            if (cell->keyword() == keyword)
                return cell;
        }
        return nullptr;
    }
};

} // namespace

class tst_FlexPicker : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void diagrams_data();
    void diagrams();
    void middleBarIsCentred();
    void itemColour();

    void options_data();
    void options();
    void selection_data();
    void selection();
    void picksReportKeywords();
    void layout();
    void noGridForOtherNames();
};

void tst_FlexPicker::diagrams_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QStringList>("items");

    // Justify bars are 7 wide with an inset of 5 on each side, which also gives the height, 28 -
    // 10 = 18. At flex-start they advance by 10, a bar plus a gap of 3.
    const QSizeF cell(third, 28);
    QTest::newRow("justify flex-start") << Kind::JustifyContent << "flex-start" << cell << row({5, 15, 25}, 5, 7, 18);
    // The last bar ends at the right inset: 69.33 - 5 - 7 = 57.33, and the others step back by 10.
    QTest::newRow("justify flex-end") << Kind::JustifyContent << "flex-end" << cell
                                      << row({37 + 1.0 / 3, 47 + 1.0 / 3, 57 + 1.0 / 3}, 5, 7, 18);
    // The packed group is 3 * 7 + 2 * 3 = 27 wide, so it starts at (69.33 - 27) / 2 = 21.17.
    QTest::newRow("justify center") << Kind::JustifyContent << "center" << cell
                                    << row({21 + 1.0 / 6, 31 + 1.0 / 6, 41 + 1.0 / 6}, 5, 7, 18);
    QTest::newRow("justify space-between")
        << Kind::JustifyContent << "space-between" << cell << row({5, 31 + 1.0 / 6, 57 + 1.0 / 3}, 5, 7, 18);
    // Inside the insets 69.33 - 10 - 21 = 38.33 is free, 12.78 per bar. Half of that goes before
    // the first bar, 5 + 6.39 = 11.39, and the step is 7 + 12.78 = 19.78.
    QTest::newRow("justify space-around")
        << Kind::JustifyContent << "space-around" << cell << row({11.3889, 31.1667, 50.9444}, 5, 7, 18);
    // The same 38.33 is split into four equal gaps of 9.58, so the first bar is at 14.58 and the
    // step is 16.58.
    QTest::newRow("justify space-evenly")
        << Kind::JustifyContent << "space-evenly" << cell << row({14.5833, 31.1667, 47.75}, 5, 7, 18);
    // A keyword that justify-content does not draw yields no items at all, and matching is
    // case-sensitive, as the next row shows. The other two alignment kinds still draw something
    // for such a value.
    QTest::newRow("justify unknown keyword") << Kind::JustifyContent << "stretch" << cell << QStringList();
    QTest::newRow("justify other case") << Kind::JustifyContent << "Center" << cell << QStringList();

    // Align-items bars are 8 wide and 12 apart, a group of 32 centred in the cell: (69.33 - 32) /
    // 2 = 18.67.
    const QList<qreal> barXs{18 + 2.0 / 3, 30 + 2.0 / 3, 42 + 2.0 / 3};
    // Tops and heights are given per bar and must hold three values each; std::data is used
    // because an initializer_list has no index operator.
    const auto bars = [&barXs](std::initializer_list<qreal> tops, std::initializer_list<qreal> heights) {
        QList<DiagramItem> items;
        for (int i = 0; i < 3; ++i)
            items.append({QRectF(barXs[i], std::data(tops)[i], 8, std::data(heights)[i])});
        return describe(items);
    };
    QTest::newRow("align-items flex-start")
        << Kind::AlignItems << "flex-start" << cell << bars({3, 3, 3}, {10, 20, 14});
    // With an inset of 3 the bottom edge is at 25, so heights 10, 20 and 14 give tops 15, 5 and
    // 11.
    QTest::newRow("align-items flex-end") << Kind::AlignItems << "flex-end" << cell << bars({15, 5, 11}, {10, 20, 14});
    QTest::newRow("align-items center") << Kind::AlignItems << "center" << cell << bars({9, 4, 7}, {10, 20, 14});
    // The baseline lies at 0.7 of a bar's height, and the three meet at y = 17: 10 + 7, 3 + 14 and
    // 7.2 + 9.8.
    QTest::newRow("align-items baseline") << Kind::AlignItems << "baseline" << cell << bars({10, 3, 7.2}, {10, 20, 14});
    QTest::newRow("align-items stretch") << Kind::AlignItems << "stretch" << cell << bars({3, 3, 3}, {22, 22, 22});
    // A keyword without its own case here is drawn like flex-start.
    QTest::newRow("align-items other keyword")
        << Kind::AlignItems << "space-between" << cell << bars({3, 3, 3}, {10, 20, 14});

    // Two lines of three bars, at the same x positions as a centred justify-content group. The
    // first line comes first in the expected list.
    const auto rows = [](qreal first, qreal second, qreal height) {
        return row({21 + 1.0 / 6, 31 + 1.0 / 6, 41 + 1.0 / 6}, first, 7, height)
            + row({21 + 1.0 / 6, 31 + 1.0 / 6, 41 + 1.0 / 6}, second, 7, height);
    };
    // In a 28-pixel box the two lines fill the space between the insets exactly, 9 + 4 + 9 = 22,
    // so these keywords give the same picture.
    for (const char *value : {"flex-start", "flex-end", "center", "space-between", "stretch", "unknown"}) {
        QTest::addRow("align-content %s", value)
            << Kind::AlignContent << QString::fromLatin1(value) << cell << rows(3, 16, 9);
    }
    // Here the lines share the 4 pixels left beside them: 1 above, 2 between and 1 below, hence
    // tops 4 and 15.
    QTest::newRow("align-content space-around") << Kind::AlignContent << "space-around" << cell << rows(4, 15, 9);
    // Stretch shows only when there is height to spare: (40 - 6 - 4) / 2 = 15 per line, and the
    // second starts at 3 + 15 + 4 = 22.
    QTest::newRow("align-content stretch, taller box")
        << Kind::AlignContent << "stretch" << QSizeF(third, 40) << rows(3, 22, 15);

    // Bars start at 3 and advance by 12, and the fourth is faded. Only the widths vary between the
    // rows that use this.
    const auto noWrap = [](std::initializer_list<qreal> widths) {
        QList<DiagramItem> items;
        int i = 0;
        for (const qreal width : widths) {
            items.append({QRectF(3 + 12 * i, 6, width, 16), i == 3 ? 0.35 : 1.0});
            ++i;
        }
        return describe(items);
    };
    // Bars are cut 2 pixels before the right edge. The fourth spans 39 to 49, which just fits a
    // width of 51; at 50 it is cut to 9, and at 41 nothing of it remains, so the item is dropped.
    QTest::newRow("nowrap, wide") << Kind::NoWrap << "" << QSizeF(51, 28) << noWrap({10, 10, 10, 10});
    QTest::newRow("nowrap, one short") << Kind::NoWrap << "" << QSizeF(50, 28) << noWrap({10, 10, 10, 9});
    QTest::newRow("nowrap, fourth gone") << Kind::NoWrap << "" << QSizeF(41, 28) << noWrap({10, 10, 10});

    QTest::newRow("wrap") << Kind::Wrap << "" << cell << row({3, 16, 29}, 1, 10, 11) + row({3, 16}, 16, 10, 11);
    // The lines swap places but the items keep their order: the three-bar line still comes first,
    // now at the bottom.
    QTest::newRow("wrap-reverse") << Kind::WrapReverse << "" << cell
                                  << row({3, 16, 29}, 16, 10, 11) + row({3, 16}, 1, 10, 11);
}

void tst_FlexPicker::diagrams()
{
    QFETCH(Kind, kind);
    QFETCH(QString, value);
    QFETCH(QSizeF, size);
    QFETCH(QStringList, items);
    QCOMPARE(describe(FlexDiagram(kind, value).items(size)), items);
}

// Equal spacing on both sides must leave the middle bar exactly in the centre. This looks at the
// raw positions, where diagrams() would hide an error below two decimals.
void tst_FlexPicker::middleBarIsCentred()
{
    for (const qreal width : {50.0, third, 100.0}) {
        for (const char16_t *value : {u"center", u"space-between", u"space-around", u"space-evenly"}) {
            // The last two arguments are the bar width and the inset. For a width of 50 the middle
            // bar belongs at (50 - 7) / 2 = 21.5.
            const QList<qreal> edges = FlexDiagram::justifyXPositions(QStringView(value), width, 7, 5);
            QCOMPARE(edges.size(), 3);
            QVERIFY(qAbs(edges[1] - (width - 7) / 2) < 1e-9);
        }
    }
}

void tst_FlexPicker::itemColour()
{
    QPalette palette;
    palette.setColor(QPalette::Highlight, Qt::red);
    // Red is set as Highlight alone, so getting it back shows that a selected item takes its
    // colour from that role.
    QCOMPARE(itemColor(true, palette), QColor(Qt::red));
    QVERIFY(itemColor(false, palette) != QColor(Qt::red));
}

void tst_FlexPicker::options_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QStringList>("keywords");
    QTest::addColumn<QStringList>("labels");

    // The labels differ from the keywords only in this grid, where the two reverse values are
    // shortened. Picks still report the full keyword.
    QTest::newRow("flex-direction") << "flex-direction" << 4
                                    << QStringList{"row", "row-reverse", "column", "column-reverse"}
                                    << QStringList{"row", "row-rev", "column", "col-rev"};
    const QStringList wrap{"nowrap", "wrap", "wrap-reverse"};
    QTest::newRow("flex-wrap") << "flex-wrap" << 3 << wrap << wrap;
    const QStringList justify{"flex-start", "center", "flex-end", "space-between", "space-around", "space-evenly"};
    QTest::newRow("justify-content") << "justify-content" << 3 << justify << justify;
    const QStringList items{"flex-start", "center", "flex-end", "stretch", "baseline"};
    QTest::newRow("align-items") << "align-items" << 3 << items << items;
    QTest::newRow("align-self") << "align-self" << 3 << items << items;
    const QStringList content{"flex-start", "center", "flex-end", "space-between", "space-around", "stretch"};
    QTest::newRow("align-content") << "align-content" << 3 << content << content;
}

void tst_FlexPicker::options()
{
    QFETCH(QString, property);
    QFETCH(int, columns);
    QFETCH(QStringList, keywords);
    QFETCH(QStringList, labels);

    Popover popover;
    QVERIFY(popover.show(property, QString()));
    // Has to come before column(), which dereferences the grid.
    QVERIFY(popover.widget->grid());
    QCOMPARE(popover.column([](const OptionCell *cell) { return cell->keyword(); }), keywords);
    QCOMPARE(popover.column([](const OptionCell *cell) { return cell->label(); }), labels);
    QCOMPARE(FlexOptionGrid::columnsFor(property), columns);
    QCOMPARE(popover.widget->findChild<QLabel *>()->text(), property);

    // Row by row from the left; a short last row starts at the left.
    const QList<OptionCell *> cells = popover.widget->grid()->cells();
    // Each cell is compared with the one heading its column and the one heading its row. With five
    // cells in three columns, cell 4 must share x with cell 1 and y with cell 3.
    for (qsizetype i = 0; i < cells.size(); ++i) {
        QCOMPARE(cells[i]->x(), cells[i % columns]->x());
        QCOMPARE(cells[i]->y(), cells[(i / columns) * columns]->y());
    }
}

// The last column names the cell to be highlighted. A value equal to no cell's keyword means that
// none is.
void tst_FlexPicker::selection_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected");

    QTest::newRow("exact keyword") << "flex-direction"
                                   << "column"
                                   << "column";
    QTest::newRow("align-self keyword") << "align-self"
                                        << "baseline"
                                        << "baseline";
    QTest::newRow("empty") << "flex-direction"
                           << ""
                           << "";
    QTest::newRow("other case") << "flex-direction"
                                << "Row"
                                << "";
    QTest::newRow("leading space") << "justify-content"
                                   << " center"
                                   << "";
    QTest::newRow("trailing space") << "justify-content"
                                    << "center "
                                    << "";
    QTest::newRow("variable") << "align-items"
                              << "var(--align)"
                              << "";
    // A valid keyword elsewhere, but align-content offers no space-evenly cell, so nothing may be
    // marked.
    QTest::newRow("keyword of another grid") << "align-content"
                                             << "space-evenly"
                                             << "";
    QTest::newRow("global value") << "flex-wrap"
                                  << "inherit"
                                  << "";
}

void tst_FlexPicker::selection()
{
    QFETCH(QString, property);
    QFETCH(QString, current);
    QFETCH(QString, selected);
    Popover popover;
    QVERIFY(popover.show(property, current));
    QStringList expected;
    // Built by position from the cells themselves, so the comparison also catches a second
    // highlighted cell.
    for (const OptionCell *cell : popover.widget->grid()->cells())
        expected.append(cell->keyword() == selected ? QStringLiteral("selected") : QString());
    QCOMPARE(popover.column(
                 [](const OptionCell *cell) { return cell->isSelected() ? QStringLiteral("selected") : QString(); }),
             expected);
    // A screen reader hears a set of radio buttons, the one in use checked.
    QCOMPARE(popover.column([](const OptionCell *cell) {
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(const_cast<OptionCell *>(cell));
        // A wrong role gets its own text, so a failure tells a missing radio button from a wrong
        // checked state.
        if (!node || node->role() != QAccessible::RadioButton || !node->state().checkable)
            return QStringLiteral("not a radio button");
        return node->state().checked ? QStringLiteral("selected") : QString();
    }),
             expected);
}

void tst_FlexPicker::picksReportKeywords()
{
    Popover popover;
    QVERIFY(popover.show(QStringLiteral("flex-direction"), QStringLiteral("row")));
    QTest::mouseClick(popover.cell(QStringLiteral("row-reverse")), Qt::LeftButton);
    // An explicit point is needed because a click goes to the centre of the widget by default. At
    // y = 40 it is past the 28 pixels of the box height.
    QTest::mouseClick(popover.cell(QStringLiteral("column-reverse")), Qt::LeftButton, {}, QPoint(5, 40)); // label
    QTest::mouseClick(popover.cell(QStringLiteral("row")), Qt::LeftButton); // the selected one
    QCOMPARE(popover.picks, (QStringList{"row-reverse", "column-reverse", "row"}));
    // A click does not move the highlight; the next opening shows the value.
    QVERIFY(popover.cell(QStringLiteral("row"))->isSelected());
    QVERIFY(!popover.cell(QStringLiteral("row-reverse"))->isSelected());

    QVERIFY(popover.show(QStringLiteral("align-self"), QString()));
    QTest::mouseClick(popover.cell(QStringLiteral("baseline")), Qt::LeftButton);
    // Only the last entry is checked, as the list still holds the three picks from the first
    // popover.
    QCOMPARE(popover.picks.last(), QStringLiteral("baseline"));
}

void tst_FlexPicker::layout()
{
    Popover popover;
    QVERIFY(popover.show(QStringLiteral("justify-content"), QString()));
    QCOMPARE(popover.widget->width(), 248);
    QCOMPARE(popover.widget->grid()->contentsRect().width(), 224);
    const OptionCell *cell = popover.widget->grid()->cells().first();
    // Widgets have whole-pixel widths, and 208 pixels do not divide evenly by three, hence the
    // tolerance of one.
    QVERIFY(qAbs(cell->boxRect().width() - third) <= 1);
    QCOMPARE(cell->boxRect().height(), 28.0);

    QVERIFY(popover.show(QStringLiteral("flex-direction"), QString()));
    QCOMPARE(popover.widget->width(), 248);
    QVERIFY(qAbs(popover.widget->grid()->cells().first()->boxRect().width() - 50) <= 1);
}

// Property names are matched exactly: a shorthand, another case or a leading space gives a popover
// without a grid, which still shows at its usual width.
void tst_FlexPicker::noGridForOtherNames()
{
    for (const char *name : {"flex", "Flex-Direction", " align-items", "display"}) {
        Popover popover;
        QVERIFY(popover.show(QString::fromLatin1(name), QString()));
        QCOMPARE(popover.widget->grid(), nullptr);
        QCOMPARE(popover.widget->width(), 248);
    }
}

// The generated moc file is included after this because the class is defined in a .cpp file, and
// the moc code needs the full definition.
QTEST_MAIN(tst_FlexPicker)
#include "tst_flexpicker.moc"
