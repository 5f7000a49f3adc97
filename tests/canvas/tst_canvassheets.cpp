/*
 * Drives the ruleset, variable and media-query sheets and the ComboBox with simulated keys and
 * clicks, and checks what they report. Texts go in through setters and come back through signals,
 * which QSignalSpy records; commit and cancel come out as signals too, and the tests play the
 * owner that receives them. Each test builds its own sheet or box over a window on the stack, so
 * no state passes from one test to the next. The window has to be active before keys are sent, and
 * a spy has to exist before the action it is to count.
 */
#include "canvas/ComboBox.h"
#include "canvas/MediaQuerySheet.h"
#include "canvas/NewRulesetSheet.h"
#include "canvas/NewVariableSheet.h"

#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace velorin::canvas;

namespace {

// Shows sheet, window-modal over a window of its own, and waits until it
// has the keyboard.
struct SheetOnScreen
{
    // Make gets the window as the sheet's parent and returns the new sheet, which is kept as a
    // plain QDialog; tests cast it back to the type their factory built. The struct itself never
    // deletes the sheet. open() returns at once, unlike exec(), so the test can go on and send
    // keys.
    template<typename Make>
    explicit SheetOnScreen(Make &&make)
    {
        window.resize(500, 400);
        window.show();
        sheet = make(&window);
        sheet->open();
    }
    // The waiting happens here, not in the constructor. Tests wrap the call in QVERIFY, which
    // leaves the test function on failure, so no key is sent to a sheet that never became active.
    bool ready() { return QTest::qWaitForWindowActive(sheet); }

    QWidget window;
    QDialog *sheet = nullptr;
};

// A text field of one of the sheets.
enum class SheetField { RulesetSelector, RulesetMediaQuery, VariableName, VariableValue, MediaCondition };

} // namespace

// QTest keeps table values through Qt's meta-type system, so the enum is declared to it for
// addColumn and QFETCH. The macro specialises a Qt template and therefore stands outside the
// unnamed namespace.
Q_DECLARE_METATYPE(SheetField)

class tst_CanvasSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QTest runs the private slots as tests. A slot ending in _data is not a test: it fills the
    // table for the slot of the same name, which then runs once per row.
    void newRulesetSelector_data();
    void newRulesetSelector();
    void newRulesetKeys();

    void newVariableValidity_data();
    void newVariableValidity();
    void newVariableKeys();
    void newVariableWithoutRulesets();

    void mediaQuerySheet();

    void longTextsReachThePresenterWhole_data();
    void longTextsReachThePresenterWhole();

    void comboBox();
    void comboBoxFieldAloneSaysFocused();
};

void tst_CanvasSheets::newRulesetSelector_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("present");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("spaces and tabs") << u" \t "_qs << false;
    QTest::newRow("spaces around a class") << u"  .a  "_qs << true;
    QTest::newRow("a class") << u".a"_qs << true;
    // QString::trimmed() would strip the line break as well, so the sheet's check for a blank
    // selector has to be narrower than that.
    QTest::newRow("a line break is not trimmed") << u"\n"_qs << true;
}

void tst_CanvasSheets::newRulesetSelector()
{
    QFETCH(QString, selector);
    QFETCH(bool, present);

    SheetOnScreen screen([](QWidget *parent) { return new NewRulesetSheet({}, parent); });
    auto *sheet = static_cast<NewRulesetSheet *>(screen.sheet);
    QVERIFY(screen.ready());
    QTRY_VERIFY(sheet->selectorField()->hasFocus()); // the caret starts there
    QVERIFY(!sheet->addButton()->isEnabled());

    // Both spies are in place before setTexts, so that an echo of the presenter's text would be
    // counted.
    QSignalSpy edited(sheet, &NewRulesetSheet::selectorEdited);
    QSignalSpy committed(sheet, &NewRulesetSheet::commitRequested);
    sheet->setTexts(selector, QString());
    QCOMPARE(edited.count(), 0); // the presenter's own text is not echoed
    QCOMPARE(sheet->addButton()->isEnabled(), present);
    QTest::keyClick(sheet->selectorField(), Qt::Key_Return);
    QCOMPARE(committed.count(), present ? 1 : 0); // one Return, one commit

    // The presenter receives typed text untrimmed.
    QTest::keyClicks(sheet->selectorField(), u" x"_qs);
    // keyClicks sends one key at a time, so only the last signal holds the full text. The
    // comparison also relies on setTexts leaving the caret at the end with nothing selected: "  .a
    // " has to become "  .a   x".
    QCOMPARE(edited.last().first().toString(), selector + u" x"_qs);
    QVERIFY(sheet->addButton()->isEnabled());
}

void tst_CanvasSheets::newRulesetKeys()
{
    SheetOnScreen screen([](QWidget *parent) {
        return new NewRulesetSheet({u"(max-width: 600px)"_qs, u"print"_qs}, parent);
    });
    auto *sheet = static_cast<NewRulesetSheet *>(screen.sheet);
    QVERIFY(screen.ready());
    QCOMPARE(sheet->windowModality(), Qt::WindowModal);
    QCOMPARE(sheet->width(), 360);
    QSignalSpy cancelled(sheet, &NewRulesetSheet::cancelRequested);
    QSignalSpy media(sheet, &NewRulesetSheet::mediaQueryEdited);

    // Tab in the media-query box moves on within the sheet.
    sheet->mediaQueryBox()->setFocus();
    QTRY_VERIFY(sheet->mediaQueryBox()->hasFocus());
    QTest::keyClick(sheet->mediaQueryBox(), Qt::Key_Tab);
    QVERIFY(!sheet->mediaQueryBox()->hasFocus());
    QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    sheet->mediaQueryBox()->setFocus();
    QTRY_VERIFY(sheet->mediaQueryBox()->hasFocus());
    QTest::keyClicks(sheet->mediaQueryBox(), u"pr"_qs);
    // Of the two choices only "print" begins with "pr", and the signal carries the completed text,
    // not just the two typed letters.
    QCOMPARE(media.last().first().toString(), u"print"_qs); // completed inline

    // Escape and "Cancel" ask to cancel; the sheet stays until told.
    QTest::keyClick(sheet->mediaQueryBox(), Qt::Key_Escape);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QCOMPARE(cancelled.count(), 2);
    // A plain QDialog hides itself on Escape; this sheet only emits the signal and leaves closing
    // to its owner.
    QVERIFY(sheet->isVisible());
}

void tst_CanvasSheets::newVariableValidity_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");

    // The rows refuse a name when nothing but two hyphens is left after trimming. It is no minimum
    // length, as a single hyphen passes, and the hyphens are not required either.
    QTest::newRow("seeded name only") << u"--"_qs << u"#fff"_qs << false;
    QTest::newRow("name and value") << u"--brand"_qs << u"#fff"_qs << true;
    QTest::newRow("name without hyphens") << u"brand"_qs << u"1rem"_qs << true;
    QTest::newRow("a single hyphen") << u"-"_qs << u"1rem"_qs << true;
    QTest::newRow("blank value") << u"--brand"_qs << u" \t"_qs << false;
    QTest::newRow("empty value") << u"--brand"_qs << QString() << false;
    QTest::newRow("spaces around the hyphens") << u"  --  "_qs << u"x"_qs << false;
    // U+0301 merges with the second hyphen, so the name still reads as two characters although its
    // QString size is 3. The emoji below is a surrogate pair, size 4 in all, but adds a character
    // of its own. Counting UTF-16 units would get the first of these wrong.
    QTest::newRow("a combining mark is no character of its own") << u"--\u0301"_qs << u"x"_qs << false;
    QTest::newRow("one emoji") << u"--\U0001F600"_qs << u"x"_qs << true;
}

void tst_CanvasSheets::newVariableValidity()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(bool, valid);

    // The static check, the button and the Return key each have to give the same verdict for a
    // row.
    QCOMPARE(NewVariableSheet::isValid(name, value), valid);

    SheetOnScreen screen([](QWidget *parent) { return new NewVariableSheet({u":root"_qs}, parent); });
    auto *sheet = static_cast<NewVariableSheet *>(screen.sheet);
    QVERIFY(screen.ready());
    QSignalSpy committed(sheet, &NewVariableSheet::commitRequested);
    sheet->setTexts(name, value, u":root"_qs);
    QCOMPARE(sheet->addButton()->isEnabled(), valid);
    sheet->valueField()->setFocus();
    QTRY_VERIFY(sheet->valueField()->hasFocus());
    // Return goes to the value field because in the name field it only moves the focus on, as
    // newVariableKeys() checks.
    QTest::keyClick(sheet->valueField(), Qt::Key_Return);
    QCOMPARE(committed.count(), valid ? 1 : 0);
}

void tst_CanvasSheets::newVariableKeys()
{
    SheetOnScreen screen([](QWidget *parent) {
        // The choices hold a duplicate and an empty selector on purpose: neither may be dropped,
        // or the indexes would no longer match the list passed in.
        return new NewVariableSheet({u":root"_qs, QString(), u":root"_qs}, parent);
    });
    auto *sheet = static_cast<NewVariableSheet *>(screen.sheet);
    QVERIFY(screen.ready());
    QCOMPARE(sheet->width(), 340);
    QVERIFY(sheet->rulesetBox());
    QCOMPARE(sheet->rulesetBox()->count(), 3); // repeats stay
    // A valid entry is needed here: with an invalid one, the missing commit further down would
    // prove nothing about Return in the name field.
    sheet->setTexts(u"--a"_qs, u"1px"_qs, u":root"_qs);
    QSignalSpy committed(sheet, &NewVariableSheet::commitRequested);

    // Neither text field starts with the caret; Tab in the box leads to the name.
    QTRY_VERIFY(sheet->rulesetBox()->hasFocus());
    QTest::keyClick(sheet->rulesetBox(), Qt::Key_Tab);
    QVERIFY(sheet->nameField()->hasFocus());

    // Return and Tab in the name move on, also when the entry is valid.
    QTest::keyClick(sheet->nameField(), Qt::Key_Return);
    QVERIFY(sheet->valueField()->hasFocus());
    sheet->nameField()->setFocus();
    QTest::keyClick(sheet->nameField(), Qt::Key_Tab);
    QVERIFY(sheet->valueField()->hasFocus());
    QCOMPARE(committed.count(), 0);

    QTest::keyClick(sheet->valueField(), Qt::Key_Return);
    QCOMPARE(committed.count(), 1);

    QSignalSpy selector(sheet, &NewVariableSheet::selectorEdited);
    // Index 1 is the empty choice. Picking it has to emit a signal with an empty string rather
    // than none, and last() needs at least one recorded signal.
    sheet->rulesetBox()->setCurrentIndex(1);
    QCOMPARE(selector.last().first().toString(), QString());
}

void tst_CanvasSheets::newVariableWithoutRulesets()
{
    SheetOnScreen screen([](QWidget *parent) { return new NewVariableSheet({}, parent); });
    auto *sheet = static_cast<NewVariableSheet *>(screen.sheet);
    QVERIFY(screen.ready());
    // With no rulesets to choose from there is no box at all, so code using rulesetBox() has to
    // allow for null. The caret then starts in the name field.
    QVERIFY(!sheet->rulesetBox());
    QTRY_VERIFY(sheet->nameField()->hasFocus());
    QSignalSpy cancelled(sheet, &NewVariableSheet::cancelRequested);
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    QCOMPARE(cancelled.count(), 1);
}

void tst_CanvasSheets::mediaQuerySheet()
{
    // The first argument selects the mode: false gives the wrapping title, true the editing title
    // checked at the end.
    SheetOnScreen screen([](QWidget *parent) { return new MediaQuerySheet(false, {}, parent); });
    auto *sheet = static_cast<MediaQuerySheet *>(screen.sheet);
    QVERIFY(screen.ready());
    QCOMPARE(sheet->windowTitle(), u"Wrap in Media Query"_qs);
    QCOMPARE(sheet->conditionBox()->lineEdit()->placeholderText(), u"max-width: 768px"_qs);
    QCOMPARE(sheet->conditionBox()->count(), 0);

    // "Apply" takes any text, also none; Tab moves on from the box.
    QSignalSpy committed(sheet, &MediaQuerySheet::commitRequested);
    QVERIFY(sheet->applyButton()->isEnabled());
    sheet->conditionBox()->setFocus();
    QTRY_VERIFY(sheet->conditionBox()->hasFocus());
    QTest::keyClick(sheet->conditionBox(), Qt::Key_Tab);
    QVERIFY(!sheet->conditionBox()->hasFocus());
    QVERIFY(sheet->isAncestorOf(QApplication::focusWidget()));
    sheet->conditionBox()->setFocus();
    QTRY_VERIFY(sheet->conditionBox()->hasFocus());
    // The box is still empty here, and Return commits all the same, whereas the other two sheets
    // hold back until their entry is valid.
    QTest::keyClick(sheet->conditionBox(), Qt::Key_Return);
    QCOMPARE(committed.count(), 1);

    // Never shown and without a parent, this one lives on the stack, since only its title is read.
    MediaQuerySheet editing(true, {}, nullptr);
    QCOMPARE(editing.windowTitle(), u"Edit Media Query"_qs);
}

void tst_CanvasSheets::longTextsReachThePresenterWhole_data()
{
    QTest::addColumn<SheetField>("field");
    QTest::addColumn<QString>("text"); // the presenter's, longer than 32,767 characters
    QTest::addColumn<QString>("typed");

    // QLineEdit's default maximum length is 32,767 and it cuts longer text. The selector list has
    // 6000 * 7 + 5 = 42,005 characters and the condition 16 + 2000 * 21 = 42,016, so a field left
    // at the default fails.
    const QString selectors = u".item, "_qs.repeated(6000) + u".last"_qs;
    const QString condition = u"(min-width: 1px)"_qs + u" and (min-width: 2px)"_qs.repeated(2000);
    QTest::newRow("new ruleset, selector") << SheetField::RulesetSelector << selectors << u", .x"_qs;
    QTest::newRow("new ruleset, media query") << SheetField::RulesetMediaQuery << condition << u" and print"_qs;
    QTest::newRow("new variable, name") << SheetField::VariableName << (u"--"_qs + u"a"_qs.repeated(40000)) << u"b"_qs;
    QTest::newRow("new variable, value") << SheetField::VariableValue << (u"url(data:,"_qs + u"A"_qs.repeated(40000))
                                         << u")"_qs;
    QTest::newRow("media query sheet") << SheetField::MediaCondition << condition << u" and print"_qs;
}

// What the presenter gave a field, typed on at its end, comes back whole.
void tst_CanvasSheets::longTextsReachThePresenterWhole()
{
    QFETCH(SheetField, field);
    QFETCH(QString, text);
    QFETCH(QString, typed);

    // The return type is spelled out because the branches return pointers to different sheet
    // classes, which a lambda cannot deduce to one type.
    SheetOnScreen screen([field](QWidget *parent) -> QDialog * {
        switch (field) {
        case SheetField::RulesetSelector:
        case SheetField::RulesetMediaQuery:
            return new NewRulesetSheet({}, parent);
        case SheetField::VariableName:
        case SheetField::VariableValue:
            return new NewVariableSheet({u":root"_qs}, parent);
        case SheetField::MediaCondition:
            break;
        }
        return new MediaQuerySheet(true, {}, parent);
    });
    QVERIFY(screen.ready());
    QLineEdit *edit = nullptr;
    // A spy is tied to its signal when constructed and cannot be copied, so it is made on the heap
    // once the field, and with it the signal, is known.
    std::unique_ptr<QSignalSpy> edited;
    if (auto *rulesetSheet = qobject_cast<NewRulesetSheet *>(screen.sheet)) {
        const bool selector = field == SheetField::RulesetSelector;
        // The text is set before the spy exists, so the spy records typing only. The field not
        // under test stays empty.
        rulesetSheet->setTexts(selector ? text : QString(), selector ? QString() : text);
        edit = selector ? rulesetSheet->selectorField() : rulesetSheet->mediaQueryBox()->lineEdit();
        edited = selector ? std::make_unique<QSignalSpy>(rulesetSheet, &NewRulesetSheet::selectorEdited)
                          : std::make_unique<QSignalSpy>(rulesetSheet, &NewRulesetSheet::mediaQueryEdited);
    } else if (auto *variableSheet = qobject_cast<NewVariableSheet *>(screen.sheet)) {
        const bool name = field == SheetField::VariableName;
        variableSheet->setTexts(name ? text : u"--n"_qs, name ? u"1px"_qs : text, u":root"_qs);
        edit = name ? variableSheet->nameField() : variableSheet->valueField();
        edited = name ? std::make_unique<QSignalSpy>(variableSheet, &NewVariableSheet::nameEdited)
                      : std::make_unique<QSignalSpy>(variableSheet, &NewVariableSheet::valueEdited);
    } else {
        auto *sheet = static_cast<MediaQuerySheet *>(screen.sheet);
        sheet->setText(text);
        edit = sheet->conditionBox()->lineEdit();
        edited = std::make_unique<QSignalSpy>(sheet, &MediaQuerySheet::textEdited);
    }
    QVERIFY(edit);
    // Catches a cut made while setting the text, apart from one made while typing.
    QCOMPARE(edit->text(), text);

    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // End puts the caret behind the long text, where the typed part is expected. The sheets were
    // given no choices, so inline completion has nothing to add.
    QTest::keyClick(edit, Qt::Key_End);
    QTest::keyClicks(edit, typed);
    QVERIFY(!edited->isEmpty());
    QCOMPARE(edited->last().first().toString(), text + typed);
}

namespace {

// A combo box over a field to move the focus to, in an active window.
struct ShownComboBox
{
    ShownComboBox()
    {
        auto *layout = new QVBoxLayout(&window);
        // The start text is deliberately not one of the choices. The box is created before the
        // line edit, which places it first in Qt's tab order.
        box = new ComboBox({u".alpha"_qs, u".beta"_qs}, u"start"_qs, std::nullopt, &window);
        next = new QLineEdit(&window);
        layout->addWidget(box);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
    }
    bool active() { return QTest::qWaitForWindowActive(&window); }

    QWidget window;
    ComboBox *box = nullptr;   // owned by the window
    QLineEdit *next = nullptr; // owned by the window
};

} // namespace

void tst_CanvasSheets::comboBox()
{
    ShownComboBox shown;
    QVERIFY(shown.active());
    ComboBox *box = shown.box;
    QLineEdit *next = shown.next;
    QCOMPARE(box->currentText(), u"start"_qs);
    QCOMPARE(box->insertPolicy(), QComboBox::NoInsert);

    QSignalSpy edited(box, &ComboBox::textEdited);
    // Setting the bound text stays silent for the same text and for a different one; only the
    // user's changes and picks are reported.
    box->setBoundText(u"start"_qs);
    box->setBoundText(u"other"_qs);
    QCOMPARE(edited.count(), 0);

    // Without an action of the owner's, Tab moves on as in any field.
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    QTRY_VERIFY(next->hasFocus());

    // With one, Tab runs it once per press and stays; Shift-Tab moves on.
    int tabs = 0;
    box->setOnTab([&tabs] { ++tabs; });
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTest::keyClick(box, Qt::Key_Tab);
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(tabs, 2);
    QVERIFY(box->hasFocus());

    // Picking a choice writes it.
    box->setCurrentIndex(1);
    QCOMPARE(edited.last().first().toString(), u".beta"_qs);

    // Return does not add the typed text as a choice.
    box->lineEdit()->selectAll();
    // The selection makes the typing replace ".beta". The first "." begins both choices and may be
    // completed on the way, so only the last signal is compared.
    QTest::keyClicks(box, u".gamma"_qs);
    QCOMPARE(edited.last().first().toString(), u".gamma"_qs);
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->count(), 2);

    // Qt delivers Shift-Tab as Key_Backtab, not as Key_Tab with a modifier, so the Tab action must
    // not run and the count stays at 2.
    QTest::keyClick(box, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(tabs, 2);
}

// A screen reader finds one node with the keyboard: the box's text field,
// which takes the keys; the box says it can take the keyboard and reads as
// a combo box with its text as value, its choices and its field inside.
void tst_CanvasSheets::comboBoxFieldAloneSaysFocused()
{
    ShownComboBox shown;
    QVERIFY(shown.active());
    ComboBox *box = shown.box;
    QLineEdit *next = shown.next;
    box->setAccessibleName(u"Selector"_qs);
    // QAccessible owns the interfaces it returns, so they are not deleted here. Either may be
    // null, hence the check before use.
    QAccessibleInterface *combo = QAccessible::queryAccessibleInterface(box);
    QAccessibleInterface *field = QAccessible::queryAccessibleInterface(box->lineEdit());
    QVERIFY(combo && field);
    QCOMPARE(combo->role(), QAccessible::ComboBox);
    QCOMPARE(combo->text(QAccessible::Name), u"Selector"_qs);
    QCOMPARE(combo->text(QAccessible::Value), u"start"_qs);
    // Index and child lookup have to agree in both directions: the text field is child 1, and
    // child 0 is the other node, for the choices.
    QCOMPARE(combo->indexOfChild(field), 1);
    QCOMPARE(combo->child(1), field);
    QVERIFY(combo->child(0));
    QCOMPARE(combo->indexOfChild(combo->child(0)), 0);

    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // The widget box has the focus in Qt's terms, yet its accessible node must not say so, or two
    // nodes would claim the keyboard. It names the field through focusChild() instead.
    QVERIFY(field->state().focused);
    QVERIFY(!combo->state().focused);
    QVERIFY(combo->state().focusable);
    QCOMPARE(combo->focusChild(), field);

    next->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(next->hasFocus());
    QVERIFY(!field->state().focused);
    QVERIFY(!combo->focusChild());
}

// Widgets need a QApplication, which this main creates. The moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_CanvasSheets)
#include "tst_canvassheets.moc"
