#include "PanelFixture.h"
#include "LongText.h"
#include "ShownPanel.h"
#include "TemporarySettings.h"

#include "look/ShownText.h"
#include "look/TextFields.h"
#include "model/AppPreferences.h"
#include "model/CSSFile.h"
#include "platform/UndoManager.h"
#include "properties/AddPropertyRow.h"
#include "properties/AutocompleteField.h"
#include "properties/ElidedLabel.h"
#include "properties/GlyphButton.h"
#include "properties/LongValueField.h"
#include "properties/MediaQueryRow.h"
#include "properties/PanelLook.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/WrappedTitle.h"
#include "workspace/Workspace.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QToolTip>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include <memory>

using namespace velorin;
using properties::AddPropertyRow;
using properties::PropertyEditorView;
using properties::PropertyListView;
using properties::PropertyRowView;
using test::letOneTurnPass;

namespace {

// The shown panel with the mouse and the keyboard.
struct ShownPanel : test::ShownPanel
{
    ShownPanel(const QString &css, const QList<int> &selected, int focused, QSize size = QSize(360, 420))
        : test::ShownPanel(css, selected, focused, size)
    {
    }

    // Clicks a row's name or value and waits for its field to take the focus.
    bool click(QStringView ref, properties::PropertyField field)
    {
        PropertyRowView *target = row(ref);
        if (!target)
            return false;
        const QPoint at = field == properties::PropertyField::Name ? QPoint(20, PropertyRowView::rowHeight / 2)
                                                                   : target->valueArea().center();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        return QTest::qWaitFor([&] {
            QWidget *f = field == properties::PropertyField::Name ? target->nameField() : target->valueEditor();
            return f && f->hasFocus();
        });
    }
    bool clickValue(QStringView ref) { return click(ref, properties::PropertyField::Value); }
    bool clickName(QStringView ref) { return click(ref, properties::PropertyField::Name); }

    void clickEmptyArea() { QTest::mouseClick(list()->widget(), Qt::LeftButton, {}, list()->emptyAreaRect().center()); }
    void type(const QString &text) { QTest::keyClicks(QApplication::focusWidget(), text); }
    // Types any text, a code point a key, as a keyboard layout would.
    void typeText(const QString &text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, text.mid(i, length), {});
            i += length - 1;
        }
    }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    // ".a{color:red;margin:0} .b{color:blue}"
    QString rules() const
    {
        QStringList parts;
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            QStringList declarations;
            for (const model::CSSProperty &property : ruleset->properties())
                declarations.append(property.name + u':' + property.value);
            parts.append(ruleset->selector() + u'{' + declarations.join(u';') + u'}');
        }
        return parts.join(u' ');
    }
};

// A selector list longer than a line edit holds unless told otherwise
// (32,767 characters): ".item-0, .item-1, ..." of about 40,000.
QString longSelectorList()
{
    QStringList parts;
    for (int i = 0; parts.join(u", ").size() < 40000; ++i)
        parts.append(QStringLiteral(".item-%1").arg(i));
    return parts.join(QStringLiteral(", "));
}

// An image inlined as a data: URI of 2 MB, without a space or line break.
QString longImageValue()
{
    return QStringLiteral("url(data:image/png;base64,") + test::twoMegabytesOfBase64() + u')';
}

QString manyDeclarations(int count)
{
    QString css = QStringLiteral(".long{");
    for (int i = 0; i < count; ++i)
        css += QStringLiteral("p%1:%1px;").arg(i);
    return css + u'}';
}

// What the panel's file writes when saved, read back from the disk; none
// when it could not be saved or read.
std::optional<QString> savedText(ShownPanel &panel)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    const QString path = dir.filePath(QStringLiteral("saved.css"));
    panel.file->setUrl(QUrl::fromLocalFile(path));
    if (const std::optional<QString> failed = panel.file->save()) {
        qWarning("not saved: %s", qPrintable(*failed));
        return std::nullopt;
    }
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(saved.readAll());
}

// The reason the panel shows for a refused text, and whether it shows
// under widget; empty when none shows.
QString refusalUnder(const QWidget *widget)
{
    auto *tip = qobject_cast<QLabel *>(velorin::look::shownRefusal());
    if (!tip || !widget)
        return {};
    const QPoint below = widget->mapToGlobal(QPoint(0, widget->height()));
    return tip->geometry().top() >= below.y() && tip->geometry().left() == below.x() ? tip->text() : QString();
}

void closeRefusal()
{
    if (QWidget *tip = velorin::look::shownRefusal())
        tip->close();
}

} // namespace

// The panel driving its controller end to end: what it lists, typing, Tab
// from row to row, Escape, clicks elsewhere, the add row, the header and
// the bottom bar, dragging, and a long ruleset.
class tst_PropertyPanelView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();

    void header_data();
    void header();
    void mixedRows();
    void aLongSelectorTakesThreeLines();
    void aLongValueIsShownCutAndKeptWhole();
    void aLongSelectorIsShownCutAndRenamedWhole();
    void aLongValueIsEditedWhole_data();
    void aLongValueIsEditedWhole();
    void aLongValueEditIsCancelledAndUndone();
    void focusKeysMoveOnFromALongValue();
    void aShortValueKeepsTheAutocompleteField();

    void typeTabEscapeAndClickElsewhere();
    void anotherRowsClickEndsTheEdit();
    void tabPastTheLastRowOpensTheAddRow();
    void addRowCommitAndContinue();
    void addRowEscapeAndClickElsewhere();
    void doubleClickOnTheEmptyArea();
    void returnKeepsTheKeyboardInThePanel_data();
    void returnKeepsTheKeyboardInThePanel();
    void mixedEditAcrossTheSelection();
    void deleteAndSortButtons();
    void dragShowsTheDropMarkerAndMoves();

    void selectorEditing();
    void refusedTextsSayWhy();
    void canvasRequestsFocusOnTheSelector();
    void mediaRow();

    void focusRequestForARowOutOfView();
    void rowWidgetsAreRecycled();

private:
    velorin::test::TemporarySettings m_settings;
};

void tst_PropertyPanelView::initTestCase()
{
    QVERIFY(m_settings.isValid());
    model::AppPreferences::shared().setAutoSave(false);
}

void tst_PropertyPanelView::cleanup()
{
    QVERIFY(letOneTurnPass());
}

void tst_PropertyPanelView::header_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("count"); // "-" when hidden
    QTest::addColumn<bool>("mediaRow");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("sort"); // "hidden", "enabled", "disabled"

    QTest::newRow("one declaration") << ".a{color:red}" << QList<int>{0} << ".a"
                                     << "1 property" << true << 1 << "disabled";
    QTest::newRow("none") << ".a{}" << QList<int>{0} << ".a"
                          << "0 properties" << true << 0 << "disabled";
    QTest::newRow("twelve") << ".a{" + QStringLiteral("x:1;").repeated(12) + "}" << QList<int>{0} << ".a"
                            << "12 properties" << true << 12 << "enabled";
    // A statement kept without a name is written back but listed as no
    // row, and the count says what the list shows.
    QTest::newRow("a statement beside a declaration") << ".btn{@apply px-4 py-2; color:red}" << QList<int>{0} << ".btn"
                                                      << "1 property" << true << 1 << "enabled";
    QTest::newRow("three rulesets selected")
        << ".a{color:red;margin:0} .b{color:blue} .c{color:red}" << QList<int>{0, 1, 2} << "3 rulesets selected"
        << "-" << false << 1 << "hidden";
}

void tst_PropertyPanelView::header()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, count);
    QFETCH(int, rows);
    QFETCH(QString, sort);
    ShownPanel panel(css, selected, 0);
    QVERIFY(panel.show());
    QTEST(panel.view->title()->text(), "title");
    QCOMPARE(panel.view->countLabel()->isVisible() ? panel.view->countLabel()->text() : QStringLiteral("-"), count);
    QTEST(panel.list()->mediaQueryRow()->isVisible(), "mediaRow");
    QCOMPARE(panel.controller()->displayProperties().size(), rows);
    if (rows > 0) {
        PropertyRowView *first = panel.list()->rowFor(panel.controller()->displayProperties().first().id);
        QVERIFY(first && first->isVisible());
    }
    const QString sortState = !panel.view->sortButton()->isVisible() ? QStringLiteral("hidden")
        : panel.view->sortButton()->isEnabled()                      ? QStringLiteral("enabled")
                                                                     : QStringLiteral("disabled");
    QCOMPARE(sortState, sort);
    QCOMPARE(panel.view->sortButton()->toolTip(), QStringLiteral("Sort Alphabetically"));
    QCOMPARE(panel.view->addButton()->text(), QStringLiteral("Add Property"));
}

void tst_PropertyPanelView::mixedRows()
{
    ShownPanel panel(".a{color:red;margin:0;padding:1px} .b{color:blue;margin:0}", {0, 1}, 0);
    QVERIFY(panel.show());
    QCOMPARE(panel.row(u"color")->isMixedValue(), true);
    QCOMPARE(panel.row(u"margin")->isMixedValue(), false);
    QVERIFY(!panel.row(u"padding"));
    QCOMPARE(panel.view->title()->text(), QStringLiteral("2 rulesets selected"));
}

void tst_PropertyPanelView::aLongSelectorTakesThreeLines()
{
    // No spaces to wrap at: the title breaks anywhere and keeps its column.
    const QString selector = QStringLiteral(".navbar-expand-lg>.container-fluid").repeated(8);
    ShownPanel panel(selector + QStringLiteral("{x:1}"), {0}, 0, QSize(300, 420));
    QVERIFY(panel.show());
    properties::WrappedTitle *title = panel.view->title();
    QCOMPARE(title->text(), selector);
    QTRY_COMPARE(panel.view->width(), 300);
    QVERIFY(title->geometry().right() < 300);
    QCOMPARE(title->height(), 3 * title->fontMetrics().lineSpacing());
}

void tst_PropertyPanelView::aLongValueIsShownCutAndKeptWhole()
{
    // An image inlined as a data: URI of 2 MB, without a space or line break.
    QString image;
    image.reserve(2 * 1024 * 1024);
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    for (qsizetype i = 0; image.size() < 2 * 1024 * 1024; ++i)
        image += alphabet[(i * 7 + i / 64) % alphabet.size()];
    const QString value = QStringLiteral("url(data:image/png;base64,") + image + u')';
    ShownPanel panel(".icon{background-image:" + value + ";color:red}", {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"background-image");
    QVERIFY(row);
    const qsizetype bound = velorin::look::shownTextLimit + 1; // the ellipsis

    // Shown by its start, measured and read by that alone.
    properties::ElidedLabel *label = nullptr;
    for (properties::ElidedLabel *candidate : row->findChildren<properties::ElidedLabel *>()) {
        if (candidate->text() == value)
            label = candidate;
    }
    QVERIFY(label);
    QVERIFY(label->isElided());
    QVERIFY(label->shownText().size() <= bound);
    QVERIFY(label->shownText().startsWith(QStringLiteral("url(data:image/png;base64,")));
    QVERIFY(label->sizeHint().width() < 100 * bound);
    QVERIFY(row->accessibleName().startsWith(QStringLiteral("background-image: url(data:")));
    QVERIFY(row->accessibleName().size() <= bound + 20);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QVERIFY(accessible->text(QAccessible::Name).size() <= bound);
    QVERIFY(accessible->text(QAccessible::Description).size() <= bound);
    QVERIFY(!accessible->text(QAccessible::Description).isEmpty());
    // The tooltip over the cut value shows as much as a line can, in lines
    // the screen holds.
    const QPoint over = label->mapTo(row, label->rect().center());
    QHelpEvent help(QEvent::ToolTip, over, row->mapToGlobal(over));
    QApplication::sendEvent(row, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text().remove(u'\n'), label->shownText());
    QToolTip::hideText();

    // The field that edits it holds all of it.
    QVERIFY(panel.clickValue(u"background-image"));
    properties::LongValueField *field = row->longValueField();
    QVERIFY(field);
    QCOMPARE(field->text(), value);
    // All of it selected, the caret at its end, so typing replaces it.
    QCOMPARE(field->selectionStart(), 0);
    QCOMPARE(field->selectionLength(), value.size());
    QCOMPARE(field->cursorPosition(), value.size());
    panel.key(Qt::Key_Escape);
    QTRY_VERIFY(!row->isEditing());
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value);

    // Another declaration edited; the model and the saved file keep the
    // value whole.
    QVERIFY(panel.clickValue(u"color"));
    panel.type("blue");
    panel.clickEmptyArea();
    QTRY_VERIFY(!panel.row(u"color")->isEditing());
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value);
    const std::optional<QString> saved = savedText(panel);
    QVERIFY(saved);
    const QString &written = *saved;
    QVERIFY(written.contains(value + u';'));
    QVERIFY(written.contains(QStringLiteral("blue")));
}

// A value of megabytes is edited in a field that lays out only what it
// shows; what is typed at its start, in its middle or at its end reaches the
// model and the saved file with every other character kept.
void tst_PropertyPanelView::aLongValueIsEditedWhole_data()
{
    QTest::addColumn<qsizetype>("at"); // -1: End, 0: Home, else put there
    QTest::addColumn<int>("selected"); // characters taken with Shift+Right
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("commit"); // 0: Return, 1: Tab, 2: a click elsewhere

    QTest::newRow("start, Return") << qsizetype(0) << 0 << QStringLiteral("X") << 0;
    QTest::newRow("middle, three replaced, Tab") << qsizetype(1024 * 1024) << 3 << QStringLiteral("é😀") << 1;
    QTest::newRow("end, click elsewhere") << qsizetype(-1) << 0 << QStringLiteral(" no-repeat") << 2;
}

void tst_PropertyPanelView::aLongValueIsEditedWhole()
{
    QFETCH(qsizetype, at);
    QFETCH(int, selected);
    QFETCH(QString, typed);
    QFETCH(int, commit);
    const QString value = longImageValue();
    ShownPanel panel(".icon{background-image:" + value + ";color:red}", {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"background-image");
    QVERIFY(row);
    QVERIFY(panel.clickValue(u"background-image"));
    properties::LongValueField *field = row->longValueField();
    QVERIFY(field && field->hasFocus());
    QVERIFY(!row->valueField()->isVisible());
    QCOMPARE(row->valueEditor(), field);

    if (at == 0)
        panel.key(Qt::Key_Home);
    else if (at < 0)
        panel.key(Qt::Key_End);
    else
        field->setCursorPosition(at);
    const qsizetype from = at < 0 ? value.size() : at;
    for (int i = 0; i < selected; ++i)
        panel.key(Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(field->selectionLength(), qsizetype(selected));
    panel.typeText(typed);
    QString expected = value;
    expected.replace(from, selected, typed);
    QCOMPARE(field->text(), expected);
    // Only a field's width of it is shown, from where the caret is.
    QVERIFY(field->firstShown() <= field->cursorPosition());
    QVERIFY(field->cursorPosition() - field->firstShown() < 1000);

    switch (commit) {
    case 0:
        panel.key(Qt::Key_Return);
        break;
    case 1:
        panel.key(Qt::Key_Tab);
        QTRY_VERIFY(panel.row(u"color")->isEditing());
        break;
    default:
        panel.clickEmptyArea();
        break;
    }
    QTRY_VERIFY(!row->isEditing());
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, expected);
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Edit Property"));
    const std::optional<QString> saved = savedText(panel);
    QVERIFY(saved);
    QVERIFY(saved->contains(QStringLiteral("background-image: ") + expected + u';'));
    QCOMPARE(saved->count(QStringLiteral("data:image/png")), 1);
}

// Escape puts the long value back as it was, however much was typed; the
// field undoes its own typing, and the panel's undo takes back a committed
// edit whole.
void tst_PropertyPanelView::aLongValueEditIsCancelledAndUndone()
{
    const QString value = longImageValue();
    ShownPanel panel(".icon{background-image:" + value + "}", {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"background-image");
    QVERIFY(panel.clickValue(u"background-image"));
    properties::LongValueField *field = row->longValueField();

    // Typing over the whole value, then Escape.
    panel.type("none");
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, QStringLiteral("none"));
    panel.key(Qt::Key_Escape);
    QTRY_VERIFY(!row->isEditing());
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value);
    QVERIFY(!panel.undo.canUndo());

    // The field's own undo: the typed run goes in one step, and comes back.
    QVERIFY(panel.clickValue(u"background-image"));
    panel.key(Qt::Key_End);
    panel.type(" top");
    panel.key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(field->text(), value);
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value);
    panel.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(field->text(), value + QStringLiteral(" top"));
    panel.key(Qt::Key_Return);
    QTRY_VERIFY(!row->isEditing());
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value + QStringLiteral(" top"));

    // The panel's undo takes the committed edit back whole.
    QVERIFY(panel.undo.canUndo());
    panel.undo.undo();
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value);
    const std::optional<QString> saved = savedText(panel);
    QVERIFY(saved);
    QVERIFY(saved->contains(value + u';'));
}

// Tab and Shift+Tab move on from the long value's field as from the short
// one: Tab commits and opens the next row, Shift+Tab goes back to the name.
void tst_PropertyPanelView::focusKeysMoveOnFromALongValue()
{
    const QString value = longImageValue();
    ShownPanel panel(".icon{background-image:" + value + ";color:red}", {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *row = panel.row(u"background-image");
    QVERIFY(panel.clickValue(u"background-image"));
    panel.key(Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(row->nameField()->hasFocus());
    QVERIFY(row->isEditing());
    panel.key(Qt::Key_Tab);
    QTRY_VERIFY(row->longValueField()->hasFocus());
    // Tabbed into, the whole value is selected, as in a line edit.
    QCOMPARE(row->longValueField()->selectionLength(), value.size());
    panel.key(Qt::Key_End);
    panel.type("!");
    panel.key(Qt::Key_Tab);
    QTRY_VERIFY(panel.row(u"color")->isEditing());
    QTRY_VERIFY(panel.row(u"color")->nameField()->hasFocus());
    QVERIFY(!row->isEditing());
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, value + u'!');
}

// A value of a usual length is still typed in the autocomplete field, with
// its suggestions.
void tst_PropertyPanelView::aShortValueKeepsTheAutocompleteField()
{
    const QString longest(PropertyRowView::longValueLength, u'a');
    ShownPanel panel(".a{display:block;font-family:" + longest + u'}', {0}, 0);
    QVERIFY(panel.show());
    for (const QStringView name : {u"display", u"font-family"}) {
        PropertyRowView *row = panel.row(name);
        QVERIFY(panel.clickValue(name));
        QCOMPARE(row->valueEditor(), row->valueField());
        QVERIFY(row->valueField()->hasFocus());
        QVERIFY(!row->longValueField());
        panel.key(Qt::Key_Escape); // the suggestions, if shown
        if (row->isEditing())
            panel.key(Qt::Key_Escape);
        QTRY_VERIFY(!row->isEditing());
    }
    QVERIFY(panel.clickValue(u"display"));
    QVERIFY(panel.row(u"display")->valueField()->isMenuShown());
    QVERIFY(panel.row(u"display")->valueField()->suggestions().contains(QStringLiteral("flex")));
}

// A selector list and a media condition of 40,000 characters each: the
// header, the media row, their tooltips and accessible names show a line's
// worth; the selector field holds all of it, and a rename keeps every
// character it did not touch, in the model and in the saved file.
void tst_PropertyPanelView::aLongSelectorIsShownCutAndRenamedWhole()
{
    const QString selector = longSelectorList();
    const QString condition =
        QStringLiteral("(min-width: 1px)") + QStringLiteral(" and (min-width: 2px)").repeated(2000);
    QVERIFY(selector.size() > 32767 && condition.size() > 32767);
    ShownPanel panel("@media " + condition + " { " + selector + "{color:red} } .b{x:1}", {0}, 0);
    QVERIFY(panel.show());
    const qsizetype bound = velorin::look::shownTextLimit + 1; // the ellipsis

    properties::WrappedTitle *title = panel.view->title();
    QCOMPARE(title->text(), selector);
    QVERIFY(title->isCut());
    QVERIFY(title->sizeHint().width() < 100 * bound);
    QVERIFY(title->accessibleName().size() <= bound);
    QVERIFY(title->accessibleName().startsWith(QStringLiteral(".item-0, .item-1")));
    QHelpEvent help(QEvent::ToolTip, title->rect().center(), title->mapToGlobal(title->rect().center()));
    QApplication::sendEvent(title, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().size() <= bound);
    QVERIFY(QToolTip::text().startsWith(QStringLiteral(".item-0, .item-1")));
    QToolTip::hideText();

    properties::MediaQueryRow *media = panel.list()->mediaQueryRow();
    QVERIFY(media->shownQuery().size() <= bound);
    QVERIFY(media->shownQuery().startsWith(QStringLiteral("min-width: 1px")));
    QVERIFY(media->accessibleName().size() <= bound + 20);

    // Renamed at its end: the field holds the whole list.
    QTest::mouseClick(title, Qt::LeftButton);
    QLineEdit *field = panel.view->selectorField();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->text(), selector);
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, ", .last");
    QTest::keyClick(field, Qt::Key_Return);
    const QString renamed = selector + QStringLiteral(", .last");
    QCOMPARE(panel.file->rulesets().at(0)->selector(), renamed);
    QCOMPARE(panel.file->rulesets().at(0)->mediaQuery(), std::optional<QString>(condition));
    QTRY_COMPARE(title->text(), renamed);

    const std::optional<QString> saved = savedText(panel);
    QVERIFY(saved);
    const QString &written = *saved;
    QVERIFY(written.contains(renamed + QStringLiteral(" {")) || written.contains(renamed + u'{'));
    QVERIFY(written.contains(condition));
}

void tst_PropertyPanelView::typeTabEscapeAndClickElsewhere()
{
    ShownPanel panel(".a{color:red;margin:0;padding:1px}", {0}, 0);
    QVERIFY(panel.show());

    // Typing writes the model at once.
    QVERIFY(panel.clickValue(u"color"));
    panel.type("blue");
    QCOMPARE(panel.rules(), ".a{color:blue;margin:0;padding:1px}");
    QVERIFY(!panel.undo.canUndo());

    // Tab commits one step and opens the next row's name.
    panel.key(Qt::Key_Tab);
    QTRY_VERIFY(panel.row(u"margin")->isEditing());
    QTRY_VERIFY(panel.row(u"margin")->nameField()->hasFocus());
    QVERIFY(!panel.row(u"color")->isEditing());
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Edit Property"));

    // Escape in the next row puts its texts back; no step.
    panel.key(Qt::Key_Escape); // the names' menu
    panel.type("gap");
    QCOMPARE(panel.rules(), ".a{color:blue;gap:0;padding:1px}");
    panel.key(Qt::Key_Escape); // the menu again
    panel.key(Qt::Key_Escape);
    QCOMPARE(panel.rules(), ".a{color:blue;margin:0;padding:1px}");
    QTRY_VERIFY(!panel.row(u"margin")->isEditing());
    // The keyboard stays on the row, where F2 edits it again.
    QTRY_COMPARE(QApplication::focusWidget(), panel.row(u"margin"));
    panel.key(Qt::Key_F2);
    QTRY_VERIFY(panel.row(u"margin")->isEditing());
    QTRY_VERIFY(panel.row(u"margin")->valueField()->hasFocus());
    panel.key(Qt::Key_Escape); // the suggestions, if shown
    if (panel.row(u"margin")->isEditing())
        panel.key(Qt::Key_Escape);
    QTRY_VERIFY(!panel.row(u"margin")->isEditing());
    QTRY_COMPARE(QApplication::focusWidget(), panel.row(u"margin"));

    // A click on the empty area commits what was typed.
    QVERIFY(panel.clickValue(u"padding"));
    panel.type("2px");
    panel.clickEmptyArea();
    QCOMPARE(panel.rules(), ".a{color:blue;margin:0;padding:2px}");
    QTRY_VERIFY(!panel.row(u"padding")->isEditing());
    QVERIFY(!panel.controller()->isAddingProperty());
    QVERIFY(letOneTurnPass());

    // Two steps, undone one by one.
    panel.undo.undo();
    QCOMPARE(panel.rules(), ".a{color:blue;margin:0;padding:1px}");
    panel.undo.undo();
    QCOMPARE(panel.rules(), ".a{color:red;margin:0;padding:1px}");
}

void tst_PropertyPanelView::anotherRowsClickEndsTheEdit()
{
    ShownPanel panel(".a{color:red;margin:0}", {0}, 0);
    QVERIFY(panel.show());
    QVERIFY(panel.clickValue(u"color"));
    panel.type("green");
    QVERIFY(panel.clickName(u"margin"));
    QVERIFY(panel.row(u"margin")->isEditing());
    QVERIFY(!panel.row(u"color")->isEditing());
    QCOMPARE(panel.rules(), ".a{color:green;margin:0}");
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Edit Property"));
}

void tst_PropertyPanelView::tabPastTheLastRowOpensTheAddRow()
{
    ShownPanel panel(".a{color:red}", {0}, 0);
    QVERIFY(panel.show());
    QVERIFY(panel.clickValue(u"color"));
    panel.key(Qt::Key_Escape); // the value suggestions
    panel.key(Qt::Key_Tab);
    QTRY_VERIFY(panel.list()->addRow());
    QTRY_VERIFY(panel.list()->addRow()->nameField()->hasFocus());
    QVERIFY(!panel.view->addButton()->isEnabled());
}

void tst_PropertyPanelView::addRowCommitAndContinue()
{
    ShownPanel panel(".a{color:red}", {0}, 0);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->addButton(), Qt::LeftButton);
    QTRY_VERIFY(panel.list()->addRow());
    QPointer<AddPropertyRow> first = panel.list()->addRow();
    QTRY_VERIFY(first->nameField()->hasFocus());
    panel.type("margin");
    panel.key(Qt::Key_Return); // takes the typed row of the names' menu, then the value
    QTRY_VERIFY(first->valueField()->hasFocus());
    panel.type("0");
    panel.key(Qt::Key_Return);
    QCOMPARE(panel.rules(), ".a{color:red;margin:0}");
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Add Property"));
    // A new, empty add row follows, with the focus in its name.
    QTRY_VERIFY(panel.list()->addRow() && panel.list()->addRow() != first);
    AddPropertyRow *second = panel.list()->addRow();
    QTRY_VERIFY(second->nameField()->hasFocus());
    QCOMPARE(second->name(), QString());
    QCOMPARE(second->currentPickerIndex(), -1);
    QVERIFY(panel.row(u"margin"));

    // Return with an empty value closes it without adding.
    panel.type("gap");
    panel.key(Qt::Key_Return);
    QTRY_VERIFY(second->valueField()->hasFocus());
    panel.key(Qt::Key_Return);
    QTRY_VERIFY(!panel.list()->addRow());
    QCOMPARE(panel.rules(), ".a{color:red;margin:0}");
}

void tst_PropertyPanelView::addRowEscapeAndClickElsewhere()
{
    ShownPanel panel(".a{color:red}", {0}, 0);
    QVERIFY(panel.show());
    panel.controller()->beginAddingProperty();
    QTRY_VERIFY(panel.list()->addRow() && panel.list()->addRow()->nameField()->hasFocus());
    panel.type("gap");
    panel.key(Qt::Key_Escape); // the menu
    panel.key(Qt::Key_Escape);
    QTRY_VERIFY(!panel.list()->addRow());
    QCOMPARE(panel.controller()->newPropertyName(), QString());

    // A click elsewhere keeps a half-typed row and commits a filled one.
    panel.controller()->beginAddingProperty();
    QTRY_VERIFY(panel.list()->addRow() && panel.list()->addRow()->nameField()->hasFocus());
    panel.type("gap");
    panel.clickEmptyArea();
    QVERIFY(panel.list()->addRow());
    QCOMPARE(panel.list()->addRow()->name(), QStringLiteral("gap"));
    panel.list()->addRow()->valueField()->setFocus();
    panel.type("4px");
    panel.clickEmptyArea();
    QTRY_VERIFY(!panel.list()->addRow());
    QCOMPARE(panel.rules(), ".a{color:red;gap:4px}");
}

void tst_PropertyPanelView::doubleClickOnTheEmptyArea()
{
    ShownPanel panel(".a{color:red}", {0}, 0);
    QVERIFY(panel.show());
    panel.clickEmptyArea();
    QVERIFY(!panel.controller()->isAddingProperty());

    QVERIFY(panel.clickValue(u"color"));
    panel.type("teal");
    QTest::mouseDClick(panel.list()->widget(), Qt::LeftButton, {}, panel.list()->emptyAreaRect().center());
    QCOMPARE(panel.rules(), ".a{color:teal}");
    QTRY_VERIFY(panel.list()->addRow());
    QVERIFY(!panel.row(u"color")->isEditing());
    QTRY_VERIFY(panel.list()->addRow()->nameField()->hasFocus());
}

void tst_PropertyPanelView::returnKeepsTheKeyboardInThePanel_data()
{
    QTest::addColumn<QString>("css");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("field");   // where Return is pressed
    QTest::addColumn<QString>("landing"); // what holds the keyboard after it

    const QString plain = QStringLiteral(".a{color:red;margin:0} .b{color:blue}");
    QTest::newRow("a row's value field") << plain << QList<int>{0} << "value"
                                         << "row";
    QTest::newRow("a Mixed row's value field") << plain << QList<int>{0, 1} << "value"
                                               << "row";
    QTest::newRow("a row's value field, the row then scrolled away")
        << manyDeclarations(60).replace(QStringLiteral("p0:"), QStringLiteral("color:")) << QList<int>{0}
        << "value, scroll"
        << "list";
    QTest::newRow("the add row") << plain << QList<int>{0} << "add"
                                 << "next add row";
    QTest::newRow("the add row with an empty value") << plain << QList<int>{0} << "add, empty"
                                                     << "list";
    QTest::newRow("the selector field") << plain << QList<int>{0} << "selector"
                                        << "title";
}

// After Return has committed, the keyboard is never nowhere and never
// outside the panel: assistive technology and the next key find it on what
// was committed.
void tst_PropertyPanelView::returnKeepsTheKeyboardInThePanel()
{
    QFETCH(QString, css);
    QFETCH(QList<int>, selected);
    QFETCH(QString, field);
    QFETCH(QString, landing);
    ShownPanel panel(css, selected, 0);
    QVERIFY(panel.show());
    const auto keyboardInPanel = [&panel] {
        QWidget *focus = QApplication::focusWidget();
        return focus && panel.view->isAncestorOf(focus);
    };

    QPointer<AddPropertyRow> addRow;
    if (field.startsWith(u"value")) {
        QVERIFY(panel.clickValue(u"color"));
        panel.type("green");
        if (panel.row(u"color")->valueField()->isMenuShown())
            panel.key(Qt::Key_Escape);
        panel.key(Qt::Key_Return);
        QVERIFY(!panel.row(u"color")->isEditing());
        QCOMPARE(panel.file->rulesets().at(0)->properties().at(0).value, QStringLiteral("green"));
    } else if (field.startsWith(u"add")) {
        QTest::mouseClick(panel.view->addButton(), Qt::LeftButton);
        QTRY_VERIFY(panel.list()->addRow() && panel.list()->addRow()->nameField()->hasFocus());
        addRow = panel.list()->addRow();
        panel.type("gap");
        panel.key(Qt::Key_Return); // takes the typed row of the names' menu, then the value
        QTRY_VERIFY(addRow->valueField()->hasFocus());
        if (field == u"add")
            panel.type("4px");
        panel.key(Qt::Key_Return);
    } else {
        QTest::mouseClick(panel.view->title(), Qt::LeftButton);
        QTRY_VERIFY(panel.view->selectorField()->hasFocus());
        panel.type(".card");
        panel.key(Qt::Key_Return);
        QCOMPARE(panel.file->rulesets().at(0)->selector(), QStringLiteral(".card"));
    }
    // At once, not only once the event loop has moved on.
    QVERIFY(keyboardInPanel());

    if (field.endsWith(u"scroll")) {
        QCOMPARE(QApplication::focusWidget(), panel.row(u"color"));
        panel.list()->verticalScrollBar()->setValue(panel.list()->verticalScrollBar()->maximum());
        QTRY_VERIFY(!panel.row(u"color"));
    }
    QVERIFY(letOneTurnPass());
    if (landing == u"row") {
        QCOMPARE(QApplication::focusWidget(), panel.row(u"color"));
        // The next Return on the row edits its value again.
        panel.key(Qt::Key_Return);
        QTRY_VERIFY(panel.row(u"color")->isEditing());
        QTRY_VERIFY(panel.row(u"color")->valueField()->hasFocus());
    } else if (landing == u"list") {
        QCOMPARE(QApplication::focusWidget(), panel.list());
    } else if (landing == u"title") {
        QCOMPARE(QApplication::focusWidget(), panel.view->title());
    } else {
        QTRY_VERIFY(panel.list()->addRow() && panel.list()->addRow() != addRow);
        QTRY_VERIFY(panel.list()->addRow()->nameField()->hasFocus());
    }
}

void tst_PropertyPanelView::mixedEditAcrossTheSelection()
{
    ShownPanel panel(".a{color:red} .b{color:blue} .c{color:red;color:gray}", {0, 1, 2}, 0);
    QVERIFY(panel.show());
    QVERIFY(panel.row(u"color")->isMixedValue());
    QVERIFY(panel.clickValue(u"color"));
    QCOMPARE(panel.row(u"color")->valueField()->text(), QString());
    panel.type("green");
    QCOMPARE(panel.rules(), ".a{color:green} .b{color:green} .c{color:green;color:gray}");
    panel.key(Qt::Key_Escape); // suggestions
    panel.key(Qt::Key_Escape);
    QCOMPARE(panel.rules(), ".a{color:red} .b{color:blue} .c{color:red;color:gray}");
    QVERIFY(!panel.undo.canUndo());

    QVERIFY(panel.clickValue(u"color"));
    panel.type("green");
    panel.clickEmptyArea();
    QCOMPARE(panel.rules(), ".a{color:green} .b{color:green} .c{color:green;color:gray}");
    QVERIFY(letOneTurnPass());
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Edit Property"));
    panel.undo.undo();
    QCOMPARE(panel.rules(), ".a{color:red} .b{color:blue} .c{color:red;color:gray}");
}

void tst_PropertyPanelView::deleteAndSortButtons()
{
    ShownPanel panel(".a{width:1px;color:red;Align:x}", {0}, 0);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->sortButton(), Qt::LeftButton);
    QCOMPARE(panel.rules(), ".a{Align:x;color:red;width:1px}");
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Sort Properties"));
    QTRY_VERIFY(panel.row(u"color"));
    QTest::mouseClick(panel.row(u"color")->deleteButton(), Qt::LeftButton);
    QCOMPARE(panel.rules(), ".a{Align:x;width:1px}");
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Delete Property"));
    QTRY_COMPARE(panel.view->countLabel()->text(), QStringLiteral("2 properties"));
    QTest::mouseClick(panel.row(u"width")->deleteButton(), Qt::LeftButton);
    QTRY_VERIFY(!panel.view->sortButton()->isEnabled());
}

void tst_PropertyPanelView::dragShowsTheDropMarkerAndMoves()
{
    ShownPanel panel(".a{a:1;b:2;c:3;d:4}", {0}, 0);
    QVERIFY(panel.show());
    PropertyRowView *dragged = panel.row(u"a");
    const QPoint start(20, PropertyRowView::rowHeight / 2);
    QTest::mousePress(dragged, Qt::LeftButton, {}, start);
    QTest::mouseMove(dragged, start + QPoint(0, 4));
    QVERIFY(!panel.list()->dropMarker());
    // Two and a half rows down: before "d".
    QTest::mouseMove(dragged, start + QPoint(0, 103));
    QTRY_VERIFY(panel.list()->dropMarker());
    // Over the top edge of the row it would land before.
    QCOMPARE(panel.list()->dropMarker()->geometry().top() + 1, panel.list()->rowRect(3).top());
    QVERIFY(dragged->graphicsEffect());
    QTest::mouseRelease(dragged, Qt::LeftButton, {}, start + QPoint(0, 103));
    QCOMPARE(panel.rules(), ".a{b:2;c:3;a:1;d:4}");
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Move Property"));
    QTRY_VERIFY(!panel.list()->dropMarker());
    QVERIFY(!dragged->graphicsEffect());
    // A drag is no click: nothing is edited.
    QCOMPARE(panel.controller()->editingPropertyId(), std::nullopt);

    // Far below the list: the marker after the last row, the row goes last.
    PropertyRowView *b = panel.row(u"b");
    QTest::mousePress(b, Qt::LeftButton, {}, start);
    QTest::mouseMove(b, start + QPoint(0, 2000));
    QTRY_VERIFY(panel.list()->dropMarker());
    QCOMPARE(panel.list()->dropMarker()->geometry().top() + 1, panel.list()->rowRect(4).top());
    QTest::mouseRelease(b, Qt::LeftButton, {}, start + QPoint(0, 2000));
    QCOMPARE(panel.rules(), ".a{c:3;a:1;d:4;b:2}");
}

void tst_PropertyPanelView::selectorEditing()
{
    ShownPanel panel(".a{color:red;margin:0} .b{x:1}", {0}, 0);
    QVERIFY(panel.show());
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QLineEdit *field = panel.view->selectorField();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->text(), QStringLiteral(".a"));
    QCOMPARE(field->placeholderText(), QStringLiteral("selector"));
    QTest::keyClicks(field, ".card");
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(panel.file->rulesets().at(0)->selector(), QStringLiteral(".card"));
    QCOMPARE(panel.undo.undoActionName(), QStringLiteral("Rename Ruleset"));
    QTRY_VERIFY(panel.view->title()->isVisible());
    QCOMPARE(panel.view->title()->text(), QStringLiteral(".card"));

    // Escape leaves the selector alone.
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClicks(field, ".other");
    QTest::keyClick(field, Qt::Key_Escape);
    QTRY_VERIFY(!field->isVisible());
    QCOMPARE(panel.file->rulesets().at(0)->selector(), QStringLiteral(".card"));
    // The keyboard stays on the title, as after a rename.
    QTRY_VERIFY(panel.view->title()->hasFocus());

    // Tab renames and opens the first row's name.
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->text(), QStringLiteral(".card"));
    QTest::keyClicks(field, ".tab");
    QTest::keyClick(field, Qt::Key_Tab);
    QCOMPARE(panel.file->rulesets().at(0)->selector(), QStringLiteral(".tab"));
    QTRY_VERIFY(panel.row(u"color")->isEditing());
    QTRY_VERIFY(panel.row(u"color")->nameField()->hasFocus());
}

// Each text the panel refuses shows its reason: under its field while it
// stays open there (Return, a click elsewhere in the add row), or under
// what shows the old text again once the edit ended otherwise (the
// selection moved, a row was left). Nothing reaches the file.
void tst_PropertyPanelView::refusedTextsSayWhy()
{
    ShownPanel panel(".a{color:red;margin:0} .b{x:1}", {0}, 0);
    QVERIFY(panel.show());
    const QString before = panel.rules();
    const auto noTip = qScopeGuard([] { closeRefusal(); });

    // The selector: Return keeps the field and the text.
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QLineEdit *field = panel.view->selectorField();
    QTRY_VERIFY(field->hasFocus());
    panel.key(Qt::Key_A, Qt::ControlModifier);
    panel.type(".x { y");
    panel.key(Qt::Key_Return);
    QVERIFY(field->isVisible());
    QCOMPARE(field->text(), QStringLiteral(".x { y"));
    QVERIFY(refusalUnder(field).startsWith(QStringLiteral("Not changed")));
    // The selection moves on: the old selector stays, and the reason names it.
    closeRefusal();
    panel.workspace.setSelectedRulesetIds({panel.file->rulesets().at(1)->id()});
    panel.workspace.setSelectedRuleset(panel.file->rulesets().at(1));
    QTRY_VERIFY(!field->isVisible());
    QCOMPARE(panel.view->title()->text(), QStringLiteral(".b"));
    QVERIFY(refusalUnder(panel.view->title()).startsWith(QStringLiteral("\u201c.a\u201d not changed")));
    QCOMPARE(panel.rules(), before);
    panel.workspace.setSelectedRulesetIds({panel.file->rulesets().at(0)->id()});
    panel.workspace.setSelectedRuleset(panel.file->rulesets().at(0));
    QTRY_COMPARE(panel.view->title()->text(), QStringLiteral(".a"));

    // The add row keeps what is typed, on Return and on a click elsewhere.
    closeRefusal();
    panel.controller()->beginAddingProperty();
    QTRY_VERIFY(panel.list()->addRow() && panel.list()->addRow()->nameField()->hasFocus());
    AddPropertyRow *adding = panel.list()->addRow();
    panel.type("gap");
    panel.key(Qt::Key_Return);
    QTRY_VERIFY(adding->valueField()->hasFocus());
    panel.type("1px; color: blue");
    if (adding->valueField()->isMenuShown())
        panel.key(Qt::Key_Escape); // the value suggestions
    panel.key(Qt::Key_Return);
    QCOMPARE(panel.list()->addRow(), adding);
    QCOMPARE(adding->value(), QStringLiteral("1px; color: blue"));
    QVERIFY(refusalUnder(adding->valueField()).startsWith(QStringLiteral("Not changed")));
    closeRefusal();
    panel.clickEmptyArea();
    QCOMPARE(panel.list()->addRow(), adding);
    QVERIFY(!refusalUnder(adding->valueField()).isEmpty());
    QCOMPARE(panel.rules(), before);
    closeRefusal();
    panel.controller()->cancelNewProperty();
    QTRY_VERIFY(!panel.list()->addRow());

    // A row: Return keeps the field open; leaving it brings the old value
    // back, the reason naming the declaration.
    QVERIFY(panel.clickValue(u"color"));
    PropertyRowView *row = panel.row(u"color");
    panel.key(Qt::Key_A, Qt::ControlModifier);
    panel.type("red } .x {");
    if (row->valueField()->isMenuShown())
        panel.key(Qt::Key_Escape); // the value suggestions
    panel.key(Qt::Key_Return);
    QVERIFY(row->isEditing());
    QVERIFY(refusalUnder(row->valueEditor()).startsWith(QStringLiteral("Not changed")));
    closeRefusal();
    panel.clickEmptyArea();
    QTRY_VERIFY(!row->isEditing());
    QVERIFY(refusalUnder(row).startsWith(QStringLiteral("\u201ccolor\u201d not changed")));
    QCOMPARE(panel.rules(), before);
    QCOMPARE(panel.undo.undoActionName(), QString());
}

void tst_PropertyPanelView::canvasRequestsFocusOnTheSelector()
{
    ShownPanel panel(".a{color:red} .b{x:1}", {0}, 0);
    QVERIFY(panel.show());
    panel.workspace.setShouldFocusPropertyPanel(true);
    QTRY_VERIFY(panel.view->selectorField()->hasFocus());
    QVERIFY(!panel.workspace.shouldFocusPropertyPanel());

    // Several rulesets selected: no selector field opens; the keyboard goes
    // to the panel's list (its first row, when the rulesets share one).
    panel.view->selectorField()->clearFocus();
    panel.controller()->cancelEditingSelector();
    panel.workspace.setSelectedRulesetIds({panel.file->rulesets().at(0)->id(), panel.file->rulesets().at(1)->id()});
    panel.workspace.setShouldFocusPropertyPanel(true);
    QTRY_VERIFY(!panel.workspace.shouldFocusPropertyPanel());
    QVERIFY(letOneTurnPass());
    QVERIFY(!panel.view->selectorField()->isVisible());
    QTRY_VERIFY(panel.list()->hasFocus() || panel.list()->isAncestorOf(QApplication::focusWidget()));
}

void tst_PropertyPanelView::mediaRow()
{
    ShownPanel panel("@media screen and (max-width: 600px) { .a{x:1} } .b{y:2}", {0}, 0);
    QVERIFY(panel.show());
    properties::MediaQueryRow *row = panel.list()->mediaQueryRow();
    QCOMPARE(row->shownQuery(), QStringLiteral("screen and max-width: 600px"));
    QCOMPARE(row->toolTip(), QStringLiteral("Click to edit this ruleset's media query"));
    panel.workspace.setSelectedRuleset(panel.file->rulesets().at(1));
    QTRY_COMPARE(row->shownQuery(), QStringLiteral("none"));
    // A new condition shows at once.
    panel.file->rulesets().at(1)->setMediaQuery(QStringLiteral("(min-width: 1px)"));
    QCOMPARE(row->shownQuery(), QStringLiteral("min-width: 1px"));

    // A click opens the sheet through the window's presenter; without one
    // the request does not stay open.
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() - 10, row->height() / 2));
    QTRY_VERIFY(!panel.controller()->showsMediaQuerySheet());
    int presented = 0;
    panel.view->setMediaQuerySheetPresenter([&presented](properties::PropertyEditorController *controller, QWidget *) {
        ++presented;
        QCOMPARE(controller->mediaQueryText(), QStringLiteral("(min-width: 1px)"));
        controller->setMediaQueryText(QStringLiteral("print"));
        controller->commitMediaQuerySheet();
    });
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(20, row->height() / 2));
    QCOMPARE(presented, 1);
    QCOMPARE(panel.file->rulesets().at(1)->mediaQuery(), std::optional<QString>(QStringLiteral("print")));
    QCOMPARE(row->shownQuery(), QStringLiteral("print"));
}

// A row out of view that the keyboard hands the focus to is scrolled into
// view and takes it.
void tst_PropertyPanelView::focusRequestForARowOutOfView()
{
    ShownPanel panel(manyDeclarations(60), {0}, 0, QSize(360, 400));
    QVERIFY(panel.show());
    PropertyListView *list = panel.list();
    QVERIFY(!panel.row(u"p30"));

    // The last row in view, then Tab: the next one is below the view.
    const QRect rowTen = list->rowRect(10);
    list->verticalScrollBar()->setValue(rowTen.bottom() - list->viewport()->height() + 2);
    QTRY_VERIFY(panel.row(u"p10"));
    QVERIFY(!panel.row(u"p11")
            || !list->viewport()->rect().contains(
                panel.row(u"p11")->geometry().translated(0, -list->verticalScrollBar()->value()).center()));
    QVERIFY(panel.clickValue(u"p10"));
    panel.type("5px");
    panel.key(Qt::Key_Tab);
    QTRY_VERIFY(panel.row(u"p11") && panel.row(u"p11")->isEditing());
    QTRY_VERIFY(panel.row(u"p11")->nameField()->hasFocus());
    const QRect visible(QPoint(0, list->verticalScrollBar()->value()), list->viewport()->size());
    QVERIFY(visible.contains(list->rowRect(11)));
    QVERIFY(!panel.controller()->requestedPropertyFocus());

    // Tab from the selector with the first row scrolled away.
    panel.key(Qt::Key_Escape);
    panel.key(Qt::Key_Escape);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QTRY_VERIFY(!panel.row(u"p0"));
    QTest::mouseClick(panel.view->title(), Qt::LeftButton);
    QTRY_VERIFY(panel.view->selectorField()->hasFocus());
    QTest::keyClick(panel.view->selectorField(), Qt::Key_Tab);
    QTRY_VERIFY(panel.row(u"p0") && panel.row(u"p0")->isEditing());
    QTRY_VERIFY(panel.row(u"p0")->nameField()->hasFocus());
    const QRect shown(QPoint(0, list->verticalScrollBar()->value()), list->viewport()->size());
    QVERIFY(shown.contains(list->rowRect(0)));
}

void tst_PropertyPanelView::rowWidgetsAreRecycled()
{
    ShownPanel panel(manyDeclarations(500), {0}, 0, QSize(360, 600));
    QVERIFY(panel.show());
    PropertyListView *list = panel.list();
    const int inView = list->viewport()->height() / PropertyListView::rowStride + 2;
    QVERIFY(list->rowWidgetCount() <= inView);
    for (int value = 0; value <= list->verticalScrollBar()->maximum(); value += 97)
        list->verticalScrollBar()->setValue(value);
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    QVERIFY(panel.row(u"p499"));
    QVERIFY(!panel.row(u"p0"));
    QVERIFY(list->rowWidgetCount() <= inView + 1);

    // The row being edited keeps its widget and its edit out of view.
    QVERIFY(panel.clickValue(u"p499"));
    panel.type("7px");
    list->verticalScrollBar()->setValue(0);
    QVERIFY(panel.row(u"p499"));
    QVERIFY(panel.row(u"p499")->isEditing());
    QCOMPARE(panel.row(u"p499")->valueField()->text(), QStringLiteral("7px"));
    QCOMPARE(panel.file->rulesets().at(0)->properties().at(499).value, QStringLiteral("7px"));
}

QTEST_MAIN(tst_PropertyPanelView)
#include "tst_propertypanelview.moc"
