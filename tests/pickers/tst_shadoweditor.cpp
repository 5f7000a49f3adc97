/*
 * Tests the shadow editor at three levels: a single ShadowRow with its small controls, the whole
 * BoxShadowPopover, and the pixels ShadowRenderer draws. A value enters the editor as CSS text and
 * is split into layers, one row each; an edit, an addition or a removal is reported as the full
 * new text, and the Editor helper collects these reports in order. The render tests call the
 * renderer directly and read single pixels or compare whole images, so their numbers rest on the
 * preview size and box position set near the top.
 */
#include "FieldTyping.h"

#include "pickers/BoxShadowParser.h"
#include "pickers/BoxShadowPopover.h"
#include "pickers/IconButtonField.h"
#include "pickers/NumberField.h"
#include "pickers/PillToggle.h"
#include "pickers/ShadowPreview.h"
#include "pickers/ShadowRenderer.h"
#include "pickers/ShadowRow.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace velorin::pickers;
using velorin::test::commitInto;
using Field = ShadowSpec::Field;

// Lets a layer be carried in a QVariant, which is how QSignalSpy keeps the arguments that the
// tests read back with value<ShadowSpec>().
Q_DECLARE_METATYPE(velorin::pickers::ShadowSpec)

namespace {

// A widget shown in an active window, so focus and clicks work.
template<typename Widget>
struct Shown
{
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    Widget *widget = nullptr;
    QLineEdit *elsewhere = new QLineEdit;

    // Takes a widget made with new: the layout hands it to the window, which deletes it. Returns
    // false if the window does not become active.
    bool show(Widget *made)
    {
        widget = made;
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(made);
        layout->addWidget(elsewhere);
        window->show();
        QApplication::setActiveWindow(window.get());
        return QTest::qWaitForWindowActive(window.get());
    }
};

// The editor with every report it made.
struct Editor
{
    // Declared before shown, so it is destroyed after the editor, whose callback appends to it.
    QStringList reports;
    Shown<BoxShadowPopover> shown;

    bool open(const QString &property, const QString &value)
    {
        return shown.show(new BoxShadowPopover(property, value, [this](const QString &text) { reports.append(text); }));
    }

    BoxShadowPopover *operator->() const { return shown.widget; }

    void choose(const QString &item)
    {
        QToolButton *button = shown.widget->presetMenuButton();
        QVERIFY(button);
        for (QAction *action : button->menu()->actions()) {
            if (action->text() == item) {
                action->trigger();
                // Leaves at once: with a layer added the editor has no menu button any more, as
                // addOnEmpty() checks, so the remaining actions should not be touched.
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no menu item ") + item));
    }

    // Meant for an editor that has its menu button, that is an empty and readable one. Separators
    // come out as "-", so their places are checked too.
    QStringList menuItems() const
    {
        QStringList items;
        for (const QAction *action : shown.widget->presetMenuButton()->menu()->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        return items;
    }

    // Gives the selection as a position, which a test can write down, unlike an id. The result is
    // -1 when no layer matches, as in an empty editor, whose selected id is null.
    int selectedIndex() const
    {
        for (qsizetype i = 0; i < shown.widget->shadows().size(); ++i) {
            if (shown.widget->shadows()[i].id == shown.widget->selectedId())
                return int(i);
        }
        return -1;
    }
};

const ShadowRenderer::Style style{Qt::white, Qt::gray, Qt::black, QFont()};
const QSize previewSize(210, 80);
// The sample box is 90 × 50, centred: x 60...150, y 15...65.

QImage render(const QList<ShadowSpec> &shadows, ShadowRenderer::Form form = ShadowRenderer::Form::Box)
{
    // At a density of 1.0 image pixels equal preview coordinates, so x 155 is 5 pixels to the
    // right of the box.
    return ShadowRenderer::render(shadows, true, form, previewSize, 1.0, style);
}

// Spread and inset keep their defaults; a test that needs them sets them afterwards.
ShadowSpec layer(double x, double y, double blur, const QString &color = QStringLiteral("#000000"))
{
    return ShadowSpec{.offsetX = x, .offsetY = y, .blur = blur, .color = color};
}

int alphaAt(const QImage &image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

} // namespace

class tst_ShadowEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void controls();

    void rowCommits_data();
    void rowCommits();
    void rowWithoutSpreadOrInset();
    void rowTabFollowsTheFieldsAsShown();
    void rowPassingThroughCommitsNothing();
    void rowInsetAndRemove();
    void rowSelection();

    void opensEmpty();
    void textShadowEditor();
    void addCopiesTheSelectedLayer();
    void addOnEmpty_data();
    void addOnEmpty();
    void presets_data();
    void presets();
    void removing();
    void selectingReportsNothing();
    void editingKeepsWhatWasNotEdited();
    void unreadableValueIsLeftAlone_data();
    void unreadableValueIsLeftAlone();

    void renderEmptyBox();
    void renderHardShadow();
    void renderFallbackColour();
    void renderLeavesInsetOutOfTheBox();
    void renderIgnoresSpread();
    void renderLayersShadowEachOther();
    void renderHugeValues();
    void renderWideBlurAtTwiceTheDensity();
    void previewFollowsTheEditor();
};

void tst_ShadowEditor::controls()
{
    PillToggle pill(QStringLiteral("inset"));
    QSignalSpy clicks(&pill, &PillToggle::clicked);
    // The controls are not shown or laid out here, so they get a size by hand for the click, which
    // goes to the middle of the widget, to land inside.
    pill.resize(36, fieldRowHeight);
    QTest::mouseClick(&pill, Qt::LeftButton);
    QTest::mouseClick(&pill, Qt::LeftButton);
    QCOMPARE(clicks.size(), 2);
    QCOMPARE(clicks[0].first().toBool(), true);
    QCOMPARE(clicks[1].first().toBool(), false);
    QCOMPARE(pill.sizeHint().height(), fieldRowHeight);

    IconButtonField trash(PickerIcon::Trash, QStringLiteral("Remove shadow"));
    QSignalSpy pressed(&trash, &IconButtonField::clicked);
    trash.resize(36, fieldRowHeight);
    QTest::mouseClick(&trash, Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    QCOMPARE(trash.toolTip(), QStringLiteral("Remove shadow"));
}

// stored is the number kept in the layer, and shown is the text the field ends up with. The two
// are checked apart because input can be changed: "-4" is kept for x, y and spread but becomes 0
// for the blur, which cannot be negative.
void tst_ShadowEditor::rowCommits_data()
{
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");

    QTest::newRow("blur never negative") << Field::Blur << "-4" << 0.0 << "0";
    QTest::newRow("negative x") << Field::X << "-4" << -4.0 << "-4";
    QTest::newRow("negative y") << Field::Y << "-4" << -4.0 << "-4";
    QTest::newRow("negative spread") << Field::Spread << "-4" << -4.0 << "-4";
    QTest::newRow("fraction") << Field::X << "2.5" << 2.5 << "2.5";
}

void tst_ShadowEditor::rowCommits()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(double, stored);
    QFETCH(QString, shown);

    // The four numbers differ, so a value written to the wrong field would be noticed.
    const ShadowSpec shadow{.offsetX = 1, .offsetY = 2, .blur = 3, .spread = 4, .color = QStringLiteral("red")};
    Shown<ShadowRow> row;
    QVERIFY(row.show(new ShadowRow(shadow, true, true)));
    QSignalSpy committed(row.widget, &ShadowRow::committed);
    QSignalSpy selected(row.widget, &ShadowRow::selectRequested);

    commitInto(row.widget->field(field), text);
    QCOMPARE(committed.size(), 1);
    const auto reported = committed.first().first().value<ShadowSpec>();
    QCOMPARE(reported.value(field), stored);
    QCOMPARE(row.widget->shadow(), reported);
    QCOMPARE(row.widget->field(field)->lineEdit()->text(), shown);
    // The rest of the layer stays, its id and colour included.
    QCOMPARE(reported.id, shadow.id);
    QCOMPARE(reported.color, shadow.color);
    for (const Field other : {Field::X, Field::Y, Field::Blur, Field::Spread}) {
        if (other != field)
            QCOMPARE(reported.value(other), shadow.value(other));
    }
    // Editing a row does not select it.
    QCOMPARE(selected.size(), 0);
}

void tst_ShadowEditor::rowWithoutSpreadOrInset()
{
    // A spread that the reduced row does not show. Committing x must still report the 7: hiding a
    // field must not reset what the layer holds.
    const ShadowSpec shadow{.spread = 7};
    Shown<ShadowRow> full;
    QVERIFY(full.show(new ShadowRow(shadow, true, true)));
    Shown<ShadowRow> text;
    QVERIFY(text.show(new ShadowRow(shadow, false, false)));

    QVERIFY(text.widget->field(Field::Spread)->isHidden());
    QVERIFY(text.widget->insetToggle()->isHidden());
    QVERIFY(!text.widget->removeButton()->isHidden());
    // The places stay: the same size and the remove button where it was.
    QCOMPARE(text.widget->sizeHint(), full.widget->sizeHint());
    QCOMPARE(text.widget->removeButton()->geometry(), full.widget->removeButton()->geometry());

    QSignalSpy committed(text.widget, &ShadowRow::committed);
    commitInto(text.widget->field(Field::X), QStringLiteral("3"));
    QCOMPARE(committed.size(), 1);
    QCOMPARE(committed.first().first().value<ShadowSpec>().spread, 7.0);
}

// Tab goes through the fields in reading order: left to right along a
// line, then the next line.
void tst_ShadowEditor::rowTabFollowsTheFieldsAsShown()
{
    Shown<ShadowRow> row;
    QVERIFY(row.show(new ShadowRow(ShadowSpec{}, true, true)));
    QList<Field> shown = {Field::X, Field::Y, Field::Blur, Field::Spread};
    const auto at = [&row](Field which) { return row.widget->field(which)->mapTo(row.widget, QPoint(0, 0)); };
    // Comparing the pair of y and x sorts by line first, then from left to right.
    std::sort(shown.begin(), shown.end(),
              [&at](Field a, Field b) { return std::pair(at(a).y(), at(a).x()) < std::pair(at(b).y(), at(b).x()); });
    QCOMPARE(shown, (QList<Field>{Field::X, Field::Y, Field::Blur, Field::Spread}));

    QList<Field> visited;
    row.widget->field(Field::X)->lineEdit()->setFocus();
    QTRY_VERIFY(row.widget->field(Field::X)->lineEdit()->hasFocus());
    visited.append(Field::X);
    for (int press = 0; press < 3; ++press) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        for (const Field which : {Field::X, Field::Y, Field::Blur, Field::Spread}) {
            // The focus sits in a line edit inside the field, hence isAncestorOf(). If Tab leaves
            // the four fields nothing is added, and the short list fails the comparison.
            if (row.widget->field(which)->isAncestorOf(QApplication::focusWidget()))
                visited.append(which);
        }
    }
    QCOMPARE(visited, shown);
}

void tst_ShadowEditor::rowPassingThroughCommitsNothing()
{
    Shown<ShadowRow> row;
    // The value has two decimals, so a field that read back a rounded text on losing the focus
    // would show up as a commit or a changed offset.
    QVERIFY(row.show(new ShadowRow(ShadowSpec{.offsetX = 4.26}, true, true)));
    QSignalSpy committed(row.widget, &ShadowRow::committed);
    row.widget->field(Field::X)->lineEdit()->setFocus();
    QTRY_VERIFY(row.widget->field(Field::X)->lineEdit()->hasFocus());
    row.elsewhere->setFocus();
    QTRY_VERIFY(row.elsewhere->hasFocus());
    QCOMPARE(committed.size(), 0);
    QCOMPARE(row.widget->shadow().offsetX, 4.26);
}

void tst_ShadowEditor::rowInsetAndRemove()
{
    const ShadowSpec shadow;
    Shown<ShadowRow> row;
    QVERIFY(row.show(new ShadowRow(shadow, true, true)));
    QSignalSpy committed(row.widget, &ShadowRow::committed);
    QSignalSpy removed(row.widget, &ShadowRow::removeRequested);
    QSignalSpy selected(row.widget, &ShadowRow::selectRequested);

    QTest::mouseClick(row.widget->insetToggle(), Qt::LeftButton);
    QCOMPARE(committed.size(), 1);
    QCOMPARE(committed.last().first().value<ShadowSpec>().inset, true);
    QTest::mouseClick(row.widget->insetToggle(), Qt::LeftButton);
    QCOMPARE(committed.size(), 2);
    QCOMPARE(row.widget->shadow().inset, false);
    QCOMPARE(row.widget->shadow().id, shadow.id);

    QTest::mouseClick(row.widget->removeButton(), Qt::LeftButton);
    QCOMPARE(removed.size(), 1);
    // Still 2: the row only asks for its removal and does not commit a change for it.
    QCOMPARE(committed.size(), 2);
    QCOMPARE(selected.size(), 0);
}

// A click on the row's margin asks for selection. Clicks on a field or its label belong to editing
// and leave the count at 1.
void tst_ShadowEditor::rowSelection()
{
    Shown<ShadowRow> row;
    QVERIFY(row.show(new ShadowRow(ShadowSpec(), true, true)));
    QSignalSpy selected(row.widget, &ShadowRow::selectRequested);

    QTest::mouseClick(row.widget, Qt::LeftButton, {}, QPoint(3, 3)); // the margin
    QCOMPARE(selected.size(), 1);
    QTest::mouseClick(row.widget->field(Field::X)->lineEdit(), Qt::LeftButton);
    QTest::mouseClick(row.widget->field(Field::X), Qt::LeftButton, {}, QPoint(4, 4)); // its label
    QCOMPARE(selected.size(), 1);
}

// "none" opens as an empty list and not as an unreadable value: the menu of presets is offered,
// and opening alone reports nothing.
void tst_ShadowEditor::opensEmpty()
{
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QStringLiteral("none")));
    QVERIFY(editor->shadows().isEmpty());
    QVERIFY(editor->selectedId().isNull());
    QVERIFY(editor->rows().isEmpty());
    QVERIFY(editor->presetMenuButton());
    QCOMPARE(editor->presetMenuButton()->text(), QStringLiteral("Add Shadow"));
    QVERIFY(editor->addButton()->isEnabled());
    QCOMPARE(editor->addButton()->toolTip(), QStringLiteral("Add Shadow"));
    QCOMPARE(editor.menuItems(),
             (QStringList{"New Shadow", "-", "Low", "Soft", "Medium", "High", "Floating", "-", "Hard", "Inset"}));
    QVERIFY(!editor->preview()->isText());
    QCOMPARE(editor->width(), 210);
    QVERIFY(editor.reports.isEmpty());
}

// A text shadow has neither spread nor inset, so the Inset preset is left out, both controls are
// hidden and a layer is written with three lengths.
void tst_ShadowEditor::textShadowEditor()
{
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("text-shadow"), QString()));
    QCOMPARE(editor.menuItems(),
             (QStringList{"New Shadow", "-", "Low", "Soft", "Medium", "High", "Floating", "-", "Hard"}));
    QVERIFY(editor->preview()->isText());
    editor.choose(QStringLiteral("Hard"));
    QCOMPARE(editor.reports, QStringList{"4px 4px 0px rgba(0, 0, 0, 1.0)"});
    QCOMPARE(editor->rows().size(), 1);
    QVERIFY(editor->rows().first()->field(Field::Spread)->isHidden());
    QVERIFY(editor->rows().first()->insetToggle()->isHidden());
}

void tst_ShadowEditor::addCopiesTheSelectedLayer()
{
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QStringLiteral("1px 2px 3px 4px red, 5px 6px blue")));
    // The first layer is selected on opening, so it is the one copied. The copy goes to the end,
    // gets its own id and becomes the selected layer.
    QCOMPARE(editor.selectedIndex(), 0);
    const QUuid first = editor->shadows().first().id;

    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QCOMPARE(editor->shadows().size(), 3);
    QCOMPARE(editor.selectedIndex(), 2);
    QVERIFY(editor->shadows()[2].id != first);
    // The whole list is rewritten: the blue layer, given with two lengths, comes back with blur
    // and spread as 0px.
    QCOMPARE(editor.reports, QStringList{"1px 2px 3px 4px red, 5px 6px 0px 0px blue, 1px 2px 3px 4px red"});
    QCOMPARE(editor->rows().size(), 3);
    QVERIFY(editor->rows()[2]->isSelected());
    QVERIFY(!editor->rows()[0]->isSelected());
}

// The first layer is the same for both properties, but box-shadow writes its spread as a fourth
// length and text-shadow leaves it out.
void tst_ShadowEditor::addOnEmpty_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("report");
    QTest::newRow("box-shadow") << "box-shadow"
                                << "0px 1px 3px 0px rgba(0, 0, 0, 0.10)";
    QTest::newRow("text-shadow") << "text-shadow"
                                 << "0px 1px 3px rgba(0, 0, 0, 0.10)";
}

void tst_ShadowEditor::addOnEmpty()
{
    QFETCH(QString, property);
    QFETCH(QString, report);
    Editor editor;
    QVERIFY(editor.open(property, QStringLiteral("none")));
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QCOMPARE(editor.reports, QStringList{report});
    QCOMPARE(editor.selectedIndex(), 0);
    QVERIFY(!editor->presetMenuButton());
    QCOMPARE(editor->rows().size(), 1);
}

// Soft makes two layers in a single report. New Shadow is not the same as the add button: it
// starts with zero lengths at 25 %, where the button gives 0, 1 and 3 at 10 %.
void tst_ShadowEditor::presets_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("report");
    QTest::newRow("Soft") << "Soft"
                          << "0px 1px 3px 0px rgba(0, 0, 0, 0.10), 0px 1px 2px -1px rgba(0, 0, 0, 0.10)";
    QTest::newRow("New Shadow") << "New Shadow"
                                << "0px 0px 0px 0px rgba(0, 0, 0, 0.25)";
    QTest::newRow("Inset") << "Inset"
                           << "inset 0px 2px 4px 0px rgba(0, 0, 0, 0.25)";
}

void tst_ShadowEditor::presets()
{
    QFETCH(QString, item);
    QFETCH(QString, report);
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QString()));
    editor.choose(item);
    QCOMPARE(editor.reports, QStringList{report});
    QCOMPARE(editor.selectedIndex(), 0);
    // New identities: the presets themselves keep theirs.
    QCOMPARE(editor->rows().size(), editor->shadows().size());
}

void tst_ShadowEditor::removing()
{
    Editor editor;
    // Single letters in the colour's place are kept and written back unchanged, so each layer can
    // be followed by its letter.
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QStringLiteral("1px 1px a, 2px 2px b, 3px 3px c")));
    const auto colors = [&editor] {
        QStringList names;
        for (const ShadowSpec &shadow : editor->shadows())
            names.append(shadow.color);
        return names;
    };

    // Removing the selected layer selects the first remaining one.
    QTest::mouseClick(editor->rows()[1], Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(editor.selectedIndex(), 1);
    QTest::mouseClick(editor->rows()[1]->removeButton(), Qt::LeftButton);
    QCOMPARE(colors(), (QStringList{"a", "c"}));
    QCOMPARE(editor.selectedIndex(), 0);
    QCOMPARE(editor.reports.last(), QStringLiteral("1px 1px 0px 0px a, 3px 3px 0px 0px c"));

    // Removing another keeps the selection.
    QTest::mouseClick(editor->rows()[1]->removeButton(), Qt::LeftButton);
    // Row 1 was c by now, since rows() is read again after each removal.
    QCOMPARE(colors(), QStringList{"a"});
    QCOMPARE(editor.selectedIndex(), 0);

    // Removing the last reports "none" and shows the menu again.
    QTest::mouseClick(editor->rows()[0]->removeButton(), Qt::LeftButton);
    QCOMPARE(editor.reports.last(), QStringLiteral("none"));
    QVERIFY(editor->selectedId().isNull());
    QVERIFY(editor->presetMenuButton());
    QCOMPARE(editor.reports.size(), 3);
}

// The selection belongs to the editor and not to the CSS value, so changing it must not rewrite
// the text.
void tst_ShadowEditor::selectingReportsNothing()
{
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QStringLiteral("1px 1px a, 2px 2px b")));
    QTest::mouseClick(editor->rows()[1], Qt::LeftButton, {}, QPoint(3, 3));
    QCOMPARE(editor.selectedIndex(), 1);
    QVERIFY(editor->rows()[1]->isSelected());
    QVERIFY(!editor->rows()[0]->isSelected());
    QVERIFY(editor.reports.isEmpty());
}

void tst_ShadowEditor::editingKeepsWhatWasNotEdited()
{
    Editor editor;
    // The value mixes units, a bare 0, a line break between layers and a layer without a colour.
    // Typing 5 into the em field gives 5em, and the bare 0 comes back as 0px.
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QStringLiteral("1em 2em 0.125rem currentColor,\r\n 0 4px")));
    commitInto(editor->rows()[0]->field(Field::X), QStringLiteral("5"));
    // The edited length keeps its unit, the untouched ones keep theirs and
    // their decimals, and the layer without a colour gets none.
    QCOMPARE(editor.reports, QStringList{"5em 2em 0.125rem 0px currentColor, 0px 4px 0px 0px"});
}

// Each row holds something the editor cannot keep as layers. In "one length" only the first layer
// is short of a length, yet the whole value is refused: a partial list would drop the rest at the
// next report.
void tst_ShadowEditor::unreadableValueIsLeftAlone_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("variable") << "0 1px 2px var(--shade)";
    QTest::newRow("calc") << "calc(1px * 2) 1px";
    QTest::newRow("unknown unit") << "1cm 2px";
    QTest::newRow("one length") << "1px red, 2px 2px blue";
    QTest::newRow("!important") << "none !important";
}

// Unreadable is not the same as empty. There are no layers here either, but no menu is offered and
// the add button is off, so clicking it cannot replace the existing value.
void tst_ShadowEditor::unreadableValueIsLeftAlone()
{
    QFETCH(QString, value);
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("box-shadow"), value));
    QVERIFY(editor->isReadOnly());
    QVERIFY(editor->shadows().isEmpty());
    QVERIFY(editor->rows().isEmpty());
    QVERIFY(!editor->presetMenuButton());
    const auto *note = editor->findChild<QLabel *>(QStringLiteral("unreadableNote"));
    QVERIFY(note);
    // The note names what it cannot keep, not a guess at it.
    if (value.contains(u"!important"))
        QVERIFY2(note->text().contains(u"!important") && !note->text().contains(u"var("), qPrintable(note->text()));
    QVERIFY(!editor->addButton()->isEnabled());
    QTest::mouseClick(editor->addButton(), Qt::LeftButton);
    QVERIFY(editor.reports.isEmpty());
}

// The points read are the box's centre, 5 pixels below its bottom at 65, and 5 pixels right of its
// edge at 150.
void tst_ShadowEditor::renderEmptyBox()
{
    const QImage image = render({});
    QCOMPARE(alphaAt(image, 105, 40), 255); // inside the box
    QCOMPARE(alphaAt(image, 105, 70), 0);   // below it
    QCOMPARE(alphaAt(image, 155, 40), 0);   // beside it
    const QImage text = render({}, ShadowRenderer::Form::Text);
    QCOMPARE(alphaAt(text, 2, 2), 0);
}

void tst_ShadowEditor::renderHardShadow()
{
    // Moved by 10 and 8, the shadow covers x 70...160 and y 23...73. So x 155 and y 70 are inside
    // it, while x 165 and x 55 are outside.
    const QImage image = render({layer(10, 8, 0)});
    QCOMPARE(alphaAt(image, 155, 40), 255); // right of the box, within the offset
    QCOMPARE(alphaAt(image, 105, 70), 255); // below it
    QCOMPARE(alphaAt(image, 165, 40), 0);   // past the offset
    QCOMPARE(alphaAt(image, 55, 40), 0);    // the other side
    QCOMPARE(qRed(image.pixel(155, 40)), 0);
    // Blurred, the edge is soft: partly covered just past the offset.
    const QImage soft = render({layer(10, 8, 8)});
    // x 162 is 2 pixels past the moved edge at 160, within reach of a blur of 8.
    QVERIFY(alphaAt(soft, 162, 40) > 0 && alphaAt(soft, 162, 40) < 255);
}

void tst_ShadowEditor::renderFallbackColour()
{
    // A variable, a length and an empty string give no colour to draw with, but the shadow must
    // still appear: 0.25 × 255 = 63.75, rounded to 64.
    for (const QString &unreadable : {QStringLiteral("var(--shade)"), QStringLiteral("5cm"), QString()}) {
        const QImage image = render({layer(0, 10, 0, unreadable)});
        QCOMPARE(alphaAt(image, 105, 70), 64); // black at 25 %
    }
    const QImage red = render({layer(0, 10, 0, QStringLiteral("rgba(255, 0, 0, 0.5)"))});
    QCOMPARE(alphaAt(red, 105, 70), 128);
    // The red is read as stored, already multiplied by its alpha: 255 × 0.5 rounds to 128, where
    // the plain colour would give 255.
    QCOMPARE(qRed(red.pixel(105, 70)), 128);
}

void tst_ShadowEditor::renderLeavesInsetOutOfTheBox()
{
    ShadowSpec inset = layer(0, 10, 0);
    inset.inset = true;
    QCOMPARE(render({inset}), render({}));
    QCOMPARE(render({inset, layer(10, 0, 0)}), render({layer(10, 0, 0)}));
    // Behind text every layer is drawn.
    QVERIFY(render({inset}, ShadowRenderer::Form::Text) != render({}, ShadowRenderer::Form::Text));
}

// A spread of 10 would visibly widen the shadow, so equal images show that the renderer does not
// apply it.
void tst_ShadowEditor::renderIgnoresSpread()
{
    ShadowSpec spread = layer(3, 3, 4);
    spread.spread = 10;
    QCOMPARE(render({spread}), render({layer(3, 3, 4)}));
}

void tst_ShadowEditor::renderLayersShadowEachOther()
{
    const QString half = QStringLiteral("rgba(0, 0, 0, 0.5)");
    const QImage one = render({layer(0, 10, 0, half)});
    const QImage two = render({layer(0, 10, 0, half), layer(0, 10, 0, half)});
    QCOMPARE(alphaAt(one, 105, 70), 128);
    QVERIFY(alphaAt(two, 105, 70) > alphaAt(one, 105, 70));
    // The second layer also shadows the first one's shadow, 10 further down.
    QCOMPARE(alphaAt(one, 105, 78), 0);
    // y 78 takes its shade from 78 - 10 = 68, which is outside the box, ending at 65, but inside
    // the first shadow, ending at 75.
    QVERIFY(alphaAt(two, 105, 78) > 0);
}

// 1e300 is a valid double but far beyond the range of an int, so it cannot be used directly as a
// distance or blur size in pixels.
void tst_ShadowEditor::renderHugeValues()
{
    // Far offsets move the shadow out; a huge blur thins it to nothing.
    QCOMPARE(render({layer(1e300, -1e300, 0)}), render({}));
    const QImage wide = render({layer(0, 0, 1e300)});
    QCOMPARE(wide.size(), previewSize);
    QCOMPARE(alphaAt(wide, 105, 40), 255);
}

void tst_ShadowEditor::renderWideBlurAtTwiceTheDensity()
{
    // A wide blur is worked out on a smaller copy: it must still fade
    // smoothly and evenly on both sides, and leave the box itself alone.
    const QImage image =
        ShadowRenderer::render({layer(0, 0, 50)}, true, ShadowRenderer::Form::Box, previewSize, 2.0, style);
    QCOMPARE(image.size(), previewSize * 2);
    // At twice the density the coordinates double: the box covers x 120...300 and y 30...130, with
    // its centre at 210, 80.
    QCOMPARE(alphaAt(image, 210, 80), 255);
    int previous = 256;
    for (int x = 302; x < 420; x += 6) { // rightwards from the box's edge at 300
        const int right = alphaAt(image, x, 80);
        // 419 - x is the mirrored column in a width of 420: 302 pairs with 117, each the third
        // pixel outside its edge of the box. A difference of 2 is allowed.
        const int left = alphaAt(image, 419 - x, 80);
        QVERIFY2(qAbs(right - left) <= 2,
                 qPrintable(QStringLiteral("x %1: %2 against %3").arg(x).arg(right).arg(left)));
        QVERIFY2(right <= previous, qPrintable(QStringLiteral("x %1: %2 after %3").arg(x).arg(right).arg(previous)));
        previous = right;
    }
    // A Gaussian of deviation 25 (50 device pixels) over the 180 × 100 box:
    // at mid-height 0.683 of it vertically, times the part beside the edge.
    QVERIFY(qAbs(alphaAt(image, 302, 80) - 84) <= 4); // 0.484 across
    QVERIFY(qAbs(alphaAt(image, 360, 80) - 20) <= 3); // 0.115 across
    // The last column is some 120 pixels, or 2.4 deviations, from the edge. Less than 1 % is left
    // across there, which makes about 1.5 of 255.
    QVERIFY(alphaAt(image, 419, 80) <= 3);
}

// The preview has the editor's layers from opening on, and follows both an edit in a row and a
// removal, down to the empty list.
void tst_ShadowEditor::previewFollowsTheEditor()
{
    Editor editor;
    QVERIFY(editor.open(QStringLiteral("box-shadow"), QStringLiteral("1px 1px red")));
    QCOMPARE(editor->preview()->shadows(), editor->shadows());
    commitInto(editor->rows()[0]->field(Field::Blur), QStringLiteral("9"));
    QCOMPARE(editor->preview()->shadows().first().blur, 9.0);
    QTest::mouseClick(editor->rows()[0]->removeButton(), Qt::LeftButton);
    QVERIFY(editor->preview()->shadows().isEmpty());
}

// The render tests open no window but still need the QApplication made by this main(), since
// drawing text uses fonts.
QTEST_MAIN(tst_ShadowEditor)
#include "tst_shadoweditor.moc"
