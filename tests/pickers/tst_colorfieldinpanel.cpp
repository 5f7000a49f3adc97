/*
 * Checks how a colour typed into the popover of a property row's swatch reaches the CSS
 * declarations: written while typing, then kept or taken back depending on how the popover ends.
 * Each data row gives the CSS, the selected rulesets, the typed text and the ending, and is played
 * through on a panel of its own. The results are read from the file's rulesets, not from the
 * widgets, and compared before the ending, after it and across undo and redo. Auto-save is
 * switched off once before the first row.
 */
#include "PanelFixture.h"
#include "ShownPanel.h"
#include "TemporarySettings.h"

#include "model/AppPreferences.h"
#include "pickers/CSSColorPicker.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/PickerHooks.h"
#include "pickers/Popover.h"
#include "pickers/PopoverHost.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <optional>

using namespace velorin;
using pickers::Popover;
using test::letOneTurnPass;

namespace {

// The property panel with the visual editors the application hands in.
struct ShownPanel : test::ShownPanel
{
    ShownPanel(const QString &css, const QList<int> &selected)
        : test::ShownPanel(css, selected, 0)
    {
        // Handed in while constructing, so the hooks are in place before a test calls show().
        view->setValueEditorHooks(pickers::valueEditorHooks());
    }

    // Null when there is no "color" row or its swatch is of another class. openPopover() passes
    // that null on, so the test stops at its check of the popover.
    pickers::CSSColorPicker *swatch() const
    {
        properties::PropertyRowView *shown = row(u"color");
        return shown ? qobject_cast<pickers::CSSColorPicker *>(shown->colorSwatch()) : nullptr;
    }

    // The value of the first "color" declaration of every ruleset that has
    // one, in file order: what the cards show.
    QStringList colors() const
    {
        QStringList found;
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            for (const model::CSSProperty &property : ruleset->properties()) {
                if (property.name == u"color") {
                    found.append(property.value);
                    // Keeps one entry per ruleset even if it declares the colour twice. A ruleset
                    // without a colour adds nothing, so positions in the list can differ from
                    // ruleset indexes.
                    break;
                }
            }
        }
        return found;
    }
};

// Clicks the swatch and waits until the offscreen platform has shown and
// activated its popover.
Popover *openPopover(pickers::CSSColorPicker *swatch)
{
    if (!swatch)
        return nullptr;
    QTest::mouseClick(swatch, Qt::LeftButton);
    // Read straight after the click, without waiting: the popover has to be created while the
    // click is handled.
    Popover *popover = swatch->holder()->popover;
    if (!popover || !QTest::qWaitForWindowExposed(popover))
        return nullptr;
    // An exposed window need not have the focus yet. If it does not get it before qWaitFor() gives
    // up, the caller receives null.
    const bool active =
        QTest::qWaitFor([popover] { return QGuiApplication::focusWindow() == popover->windowHandle(); });
    return active ? popover : nullptr;
}

// A point of window, in its coordinates, that popover does not cover.
std::optional<QPoint> pointOutside(QWidget *window, QWidget *popover)
{
    // Five pixels in from each edge, so that the corners tried below lie inside the window and not
    // on its border.
    const QRect inside = window->rect().adjusted(5, 5, -5, -5);
    for (const QPoint point : {inside.topLeft(), inside.topRight(), inside.bottomLeft(), inside.bottomRight()}) {
        // The popover's frame is in screen coordinates, so the point is mapped for the comparison
        // only and returned in the window's own. With all four corners covered the result is
        // empty.
        if (!popover->frameGeometry().contains(window->mapToGlobal(point)))
            return point;
    }
    return std::nullopt;
}

} // namespace

// The colour popover's text field on a property row: what it writes into the
// declarations while typing, what it commits and the undo step it leaves.
class tst_ColorFieldInPanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void typedColour_data();
    void typedColour();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_ColorFieldInPanel::initTestCase()
{
    QVERIFY(m_settings.isValid());
    model::AppPreferences::shared().setAutoSave(false);
}

void tst_ColorFieldInPanel::cleanup()
{
    // Runs after each data row, so that events still posted by one row are handled before the next
    // begins.
    QVERIFY(letOneTurnPass());
}

void tst_ColorFieldInPanel::typedColour_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("live");      // the declarations before the ending
    QTest::addColumn<QStringList>("committed"); // and after it: only Return keeps a typed colour

    const QString one = QStringLiteral(".a{color:red}");
    const QString two = QStringLiteral(".a{color:red} .b{margin:0;color:red}");
    QTest::newRow("colour, Return") << one << QList<int>{0} << "#00ff88"
                                    << "return" << QStringList{"#00ff88"} << QStringList{"#00ff88"};
    // The spaces around the name are typed too, but the declaration receives "seagreen" without
    // them.
    QTest::newRow("colour, click outside") << one << QList<int>{0} << "  seagreen "
                                           << "click outside" << QStringList{"seagreen"} << QStringList{"red"};
    QTest::newRow("colour, Escape") << one << QList<int>{0} << "RebeccaPurple"
                                    << "escape" << QStringList{"RebeccaPurple"} << QStringList{"red"};
    QTest::newRow("colour across the selection, click outside")
        << two << QList<int>{0, 1} << "#00ff88"
        << "click outside" << QStringList{"#00ff88", "#00ff88"} << QStringList{"red", "red"};
    QTest::newRow("no colour, click outside") << one << QList<int>{0} << "banana"
                                              << "click outside" << QStringList{"red"} << QStringList{"red"};
    // "inherit" is a valid CSS value but not a colour, so the declaration stays red.
    QTest::newRow("no colour, Escape") << one << QList<int>{0} << "inherit"
                                       << "escape" << QStringList{"red"} << QStringList{"red"};
    // Up to "#00ff88" the text is a colour and is written; the "x" makes it unreadable, and the
    // declaration keeps the last colour until the click outside brings red back.
    QTest::newRow("no colour after a colour, click outside")
        << one << QList<int>{0} << "#00ff88x"
        << "click outside" << QStringList{"#00ff88"} << QStringList{"red"};
}

void tst_ColorFieldInPanel::typedColour()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, typed);
    QFETCH(QString, ending);
    QFETCH(QStringList, live);
    QFETCH(QStringList, committed);

    ShownPanel panel(css, selected);
    QVERIFY(panel.show());
    const QStringList before = panel.colors();
    // A guarded pointer, because the popover may be deleted once it closes; the wait after the
    // ending accepts either a null pointer or a closed popover.
    QPointer<Popover> popover = openPopover(panel.swatch());
    QVERIFY(popover);
    auto *content = qobject_cast<pickers::ColorPickerPopover *>(popover->content());
    QVERIFY(content);

    // With everything selected, the first key replaces the old value instead of adding to it.
    content->field()->selectAll();
    QTest::keyClicks(content->field(), typed);
    QCOMPARE(content->field()->text(), typed);
    // Compared without waiting, so each write has to happen while its key is handled.
    QCOMPARE(panel.colors(), live);
    QVERIFY(!panel.undo.canUndo()); // nothing is committed while typing

    if (ending == u"return") {
        QTest::keyClick(content->field(), Qt::Key_Return);
    } else if (ending == u"escape") {
        QTest::keyClick(content->field(), Qt::Key_Escape);
    } else {
        const std::optional<QPoint> outside = pointOutside(panel.view.get(), popover);
        QVERIFY(outside);
        // Sent to the window rather than to a widget, so Qt itself decides who receives the click
        // while the popover is open.
        QTest::mouseClick(panel.view->windowHandle(), Qt::LeftButton, {}, *outside);
    }
    QTRY_VERIFY(!popover || popover->hasClosed());
    QVERIFY(letOneTurnPass());
    QCOMPARE(panel.colors(), committed);

    // Rows that end where they began must leave no undo step, although the declarations may have
    // changed while typing.
    if (committed == before) {
        QVERIFY(!panel.undo.canUndo());
        return;
    }
    // One step, undone and redone like a palette pick.
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Edit Color"));
    panel.undo.undo();
    QCOMPARE(panel.colors(), before);
    // Nothing left to undo shows that the seven typed characters of "#00ff88" and the Return made
    // a single step.
    QVERIFY(!panel.undo.canUndo());
    QCOMPARE(panel.undo.redoActionName(), QStringLiteral("Edit Color"));
    panel.undo.redo();
    QCOMPARE(panel.colors(), committed);
}

QTEST_MAIN(tst_ColorFieldInPanel)
#include "tst_colorfieldinpanel.moc"
