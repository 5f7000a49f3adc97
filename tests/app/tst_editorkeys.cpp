#include "AppFixture.h"
#include "ScannedWindow.h"
#include "TemporarySettings.h"

#include "Application.h"
#include "ContentView.h"
#include "MainDetailView.h"
#include "MainWindow.h"

#include "canvas/CanvasFrame.h"
#include "canvas/CardColumnView.h"
#include "canvas/NodeCanvasView.h"
#include "model/CSSFile.h"
#include "pickers/ColorPaletteGrid.h"
#include "pickers/ColorPickerPopover.h"
#include "pickers/OptionCell.h"
#include "pickers/PaletteSwatch.h"
#include "pickers/Popover.h"
#include "properties/AutocompleteField.h"
#include "properties/GlyphButton.h"
#include "properties/PropertyEditorView.h"
#include "properties/PropertyListView.h"
#include "properties/PropertyRowView.h"
#include "properties/VariablePickerPopup.h"

#include <QApplication>

using namespace velorin;
using app::MainWindow;
using test::writeFile;

namespace {

const QByteArray siteCss = ":root {\n    --gap: 4px;\n    --brand: #336699;\n}\n\n"
                           ".card {\n    color: #ff0000;\n    flex-direction: row;\n    box-shadow: 0 1px 2px red;\n"
                           "    margin: 4px;\n}\n\n"
                           ".title {\n    margin: 2px;\n}\n";

} // namespace

// The keyboard around the value editors of the panel, with a card focused
// beside it: an editor closed goes on where it was opened, never to the
// cards, and one opened by the mouse takes keys at once.
class tst_EditorKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void closingAnEditorLeavesTheCardsAlone_data();
    void closingAnEditorLeavesTheCardsAlone();
    void flexboxEditorClickedOpenTakesTheKeys();
    void severalCardsTabIntoThePanel_data();
    void severalCardsTabIntoThePanel();

private:
    QString path(const QString &relative) const { return QDir(m_dir.path()).filePath(relative); }
    workspace::Workspace &workspace() const { return *m_window->workspace(); }
    model::CSSFilePtr file() const { return workspace().selectedFile(); }
    canvas::CardColumnView *column() const
    {
        return m_window->contentView()->mainDetailView()->canvasFrame()->nodeCanvas()->cardColumn();
    }
    properties::PropertyEditorView *panel() const { return m_window->findChild<properties::PropertyEditorView *>(); }
    // The window on site.css with the card of .card clicked, the keyboard
    // on the cards.
    bool openOnTheCard();
    properties::PropertyRowView *row(QStringView name) const;
    QStringList selectors() const;
    // The offscreen platform leaves no window active once a popup has gone,
    // where a window manager gives the window below it back its activation.
    bool activateAfterPopup()
    {
        if (!m_window->isActiveWindow())
            m_window->activateWindow();
        return QTest::qWaitForWindowActive(m_window);
    }

    velorin::test::TemporarySettings m_settings;
    QTemporaryDir m_dir;
    std::unique_ptr<app::Application> m_application;
    QPointer<MainWindow> m_window;
};

void tst_EditorKeys::initTestCase()
{
    QVERIFY(m_settings.isValid() && m_dir.isValid());
    QVERIFY(QDir().mkpath(path(u"site"_qs)));
    m_application = std::make_unique<app::Application>();
    m_application->setQuitHandler([] {});
}

void tst_EditorKeys::init()
{
    test::resetSession();
    QVERIFY(writeFile(path(u"site/site.css"_qs), siteCss));
}

void tst_EditorKeys::cleanup()
{
    test::closeEverything();
}

void tst_EditorKeys::cleanupTestCase()
{
    m_application.reset();
    test::closeEverything();
}

bool tst_EditorKeys::openOnTheCard()
{
    m_window = test::openScannedWindow(*m_application, path(u"site"_qs));
    if (!m_window || m_window->contentView()->content() != app::ContentView::Content::Split)
        return false;
    workspace().selectFile(QUrl::fromLocalFile(path(u"site/site.css"_qs)));
    if (!QTest::qWaitFor([this] { return file() && file()->name() == u"site.css"_qs; }))
        return false;
    const model::CSSRulesetPtr card = file()->rulesets().at(1);
    if (!QTest::qWaitFor([&] { return !column()->cardBodyRect(card->id()).isEmpty(); }))
        return false;
    QTest::mouseClick(column()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      column()->cardBodyRect(card->id()).center());
    return QTest::qWaitFor([&] {
        return workspace().selectedRuleset() == card && column()->hasFocus() && row(u"color")
            && row(u"color")->isVisible();
    });
}

properties::PropertyRowView *tst_EditorKeys::row(QStringView name) const
{
    properties::PropertyEditorView *view = panel();
    const model::CSSRulesetPtr &ruleset = workspace().selectedRuleset();
    if (!view || !ruleset)
        return nullptr;
    for (const model::CSSProperty &property : ruleset->properties()) {
        if (property.name == name)
            return view->listView()->rowFor(property.id);
    }
    return nullptr;
}

QStringList tst_EditorKeys::selectors() const
{
    QStringList list;
    for (const model::CSSRulesetPtr &ruleset : file()->rulesets())
        list.append(ruleset->selector());
    return list;
}

void tst_EditorKeys::closingAnEditorLeavesTheCardsAlone_data()
{
    QTest::addColumn<QString>("property");
    QTest::addColumn<QString>("opener"); // "swatch", "editor" or "variable"
    QTest::addColumn<QString>("close");  // "Escape", "palette" or "flex keys"
    QTest::addColumn<QString>("value");  // the property's value after the close

    QTest::newRow("colour editor, Escape") << u"color"_qs << u"swatch"_qs << u"Escape"_qs << u"#ff0000"_qs;
    QTest::newRow("colour picked from the palette") << u"color"_qs << u"swatch"_qs << u"palette"_qs << u"*"_qs;
    QTest::newRow("flexbox value picked with Tab, Right, Return")
        << u"flex-direction"_qs << u"editor"_qs << u"flex keys"_qs << u"column"_qs;
    QTest::newRow("flexbox editor, Escape") << u"flex-direction"_qs << u"editor"_qs << u"Escape"_qs << u"row"_qs;
    QTest::newRow("shadow editor, Escape") << u"box-shadow"_qs << u"editor"_qs << u"Escape"_qs << u"0 1px 2px red"_qs;
    QTest::newRow("variable picker, Escape") << u"margin"_qs << u"variable"_qs << u"Escape"_qs << u"4px"_qs;
}

// Opened with the mouse from a row while the keyboard is on the cards, an
// editor closed by a key or a pick leaves the keyboard on the control that
// opened it: Delete then deletes no ruleset.
void tst_EditorKeys::closingAnEditorLeavesTheCardsAlone()
{
    QFETCH(QString, property);
    QFETCH(QString, opener);
    QFETCH(QString, close);
    QFETCH(QString, value);

    QVERIFY(openOnTheCard());
    const QStringList before = selectors();
    properties::PropertyRowView *shown = row(property);
    QVERIFY(shown);
    QPointer<QWidget> button = opener == u"swatch" ? shown->colorSwatch()
        : opener == u"editor"                      ? shown->editorButton()
                                                   : static_cast<QWidget *>(shown->variableButton());
    QVERIFY(button && button->isVisible());

    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY(QApplication::activePopupWidget());
    const QPointer<QWidget> popup = QApplication::activePopupWidget();
    // A click gives the keyboard to no button: the cards keep it until the
    // editor closes.
    QVERIFY(!button->hasFocus());
    if (close == u"Escape") {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popup.data(), Qt::Key_Escape);
    } else if (close == u"palette") {
        auto *editor = popup->findChild<pickers::ColorPickerPopover *>();
        QVERIFY(editor && !editor->paletteGrid()->swatches().isEmpty());
        pickers::PaletteSwatch *swatch = editor->paletteGrid()->swatches().at(1);
        value = swatch->hex().toLower();
        QTest::mouseClick(swatch, Qt::LeftButton);
    } else {
        for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Right, Qt::Key_Return})
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : popup.data(), key);
    }
    QTRY_VERIFY(popup.isNull());
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(test::letOneTurnPass());

    // The keyboard is on the control that opened the editor, on its row.
    QVERIFY(button);
    QVERIFY(activateAfterPopup());
    QTRY_COMPARE(QApplication::focusWidget(), button.data());
    QCOMPARE(row(property)->property().value.toLower(), value);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QVERIFY(test::letOneTurnPass());
    QVERIFY(!workspace().shouldDeleteRuleset());
    QCOMPARE(selectors(), before);
    QVERIFY(file()->generateCSS().contains(u".card {"_qs));
}

// The flexbox editor opened with the mouse takes the arrows and Return at
// once, on the option in use.
void tst_EditorKeys::flexboxEditorClickedOpenTakesTheKeys()
{
    QVERIFY(openOnTheCard());
    properties::PropertyRowView *shown = row(u"flex-direction");
    QVERIFY(shown && shown->editorButton());
    QTest::mouseClick(shown->editorButton(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::activePopupWidget());
    const QPointer<QWidget> popup = QApplication::activePopupWidget();
    auto *cell = qobject_cast<pickers::OptionCell *>(QApplication::focusWidget());
    QVERIFY2(cell && popup->isAncestorOf(cell),
             QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "no focus widget");
    QVERIFY(cell->isSelected());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_VERIFY(popup.isNull());
    QTRY_COMPARE(row(u"flex-direction")->property().value, u"column"_qs);
    QVERIFY(file()->generateCSS().contains(u"flex-direction: column;"_qs));
    QVERIFY(activateAfterPopup());
    QTRY_COMPARE(QApplication::focusWidget(), row(u"flex-direction")->editorButton());
}

void tst_EditorKeys::severalCardsTabIntoThePanel_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    QTest::newRow("Tab") << int(Qt::Key_Tab) << Qt::KeyboardModifiers();
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("Shift+Tab") << int(Qt::Key_Backtab) << Qt::KeyboardModifiers(Qt::ShiftModifier);
}

// With several cards selected, the keys that take the keyboard from a card
// into the panel take it to the panel's first row, which edits every
// selected ruleset.
void tst_EditorKeys::severalCardsTabIntoThePanel()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);

    QVERIFY(openOnTheCard());
    QTest::keyClick(column(), Qt::Key_Down, Qt::ShiftModifier);
    QTRY_COMPARE(workspace().selectedRulesetIds().size(), 2);
    QVERIFY(column()->hasFocus());

    QTest::keyClick(column(), Qt::Key(key), modifiers);
    // The only declaration both share.
    QTRY_VERIFY(row(u"margin") && row(u"margin")->hasFocus());
    QVERIFY(!workspace().shouldFocusPropertyPanel());

    // The keyboard is there to edit: Return, a value, Return sets it in both
    // (once the panel has settled on the selection).
    QVERIFY(test::letOneTurnPass());
    QTRY_VERIFY(row(u"margin") && row(u"margin")->hasFocus());
    QTest::keyClick(row(u"margin"), Qt::Key_Return);
    QTRY_VERIFY(row(u"margin")->valueField() && row(u"margin")->valueField()->hasFocus());
    QTest::keyClick(row(u"margin")->valueField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(row(u"margin")->valueField(), u"9px"_qs);
    QTest::keyClick(row(u"margin")->valueField(), Qt::Key_Return);
    QTRY_COMPARE(file()->generateCSS().count(u"margin: 9px;"_qs), 2);
}

QTEST_MAIN(tst_EditorKeys)

#include "tst_editorkeys.moc"
