/*
 * Shows real message boxes through the production alert runner and checks their texts, their icon
 * and the button index that comes back. A test builds an AlertRequest and passes it to
 * runAnswered, which stays blocked in the box's own event loop while a timer finds the box and
 * hands it to a callback. The callback reads what the box shows and has to close it by a click or
 * a key, or the call would not return. What it saw comes back through locals captured by
 * reference, and the checks run once the box is gone.
 */
#include "WidgetAlerts.h"

#include "look/ShownText.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace velorin;

namespace {

// Runs request in the production alerts; the box runs its own event loop,
// so answer() looks at it from there, once, and answers.
std::optional<qsizetype> runAnswered(const platform::AlertRequest &request,
                                     const std::function<void(QMessageBox *)> &answer, bool *answered)
{
    *answered = false;
    // Lives on the stack, so it stops when this function returns; the lambda holds references to
    // answer and answered and must not outlast the call.
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Keys reach the box's buttons (their Alt+letters too) once it is
        // the active window, which on a busy machine comes a few turns
        // after it is shown.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A tick that comes too early does nothing and the next one, 10 ms later, looks again.
        // After the box has been answered the remaining ticks fall through here too.
        if (!box || *answered || !box->isActiveWindow())
            return;
        *answered = true;
        // The flag is already set at this point, so a tick delivered while the callback still
        // processes events cannot answer a second time.
        answer(box);
    });
    // Has to be running before runAlert is entered: that call blocks, and the ticks are delivered
    // by the event loop inside it.
    poll.start();
    app::WidgetAlerts alerts;
    // The tests read the result as the position of the pressed button in request.buttons, whatever
    // order the box lays its buttons out in.
    return alerts.runAlert(request);
}

} // namespace

// The production alerts, as the user sees them.
class tst_WidgetAlerts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsAreShownAsWritten_data();
    void textsAreShownAsWritten();
    void longTextsAreShownCut_data();
    void longTextsAreShownCut();
    void returnAnswers_data();
    void returnAnswers();
    void altLetterAnswers_data();
    void altLetterAnswers();
    void iconTellsTheKind_data();
    void iconTellsTheKind();
};

void tst_WidgetAlerts::textsAreShownAsWritten_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informativeText");

    // A lone opening tag is enough for a QLabel with automatic format detection to treat the text
    // as rich text and swallow the tag.
    QTest::newRow("markup in the message") << QStringLiteral("Save changes to \"<i>a.css\" before closing?")
                                           << QStringLiteral("Your changes will be lost if you don't save.");
    QTest::newRow("markup in the informative text")
        << QStringLiteral("2 files could not be saved.")
        << QStringLiteral("<b>a.css</b>: Permission denied\n<i>b.css: No space left on device");
    QTest::newRow("link in the informative text")
        << QStringLiteral("Delete?") << QStringLiteral("<a href=\"file:///etc\">x.css</a> will be moved to the trash.");
    // Entities must stay spelled out: shown as rich text, the first one would read "a & b.css" and
    // name a different file.
    QTest::newRow("entity") << QStringLiteral("a &amp; b.css") << QStringLiteral("&lt;c&gt;.css");
}

void tst_WidgetAlerts::textsAreShownAsWritten()
{
    QFETCH(QString, message);
    QFETCH(QString, informativeText);

    platform::AlertRequest request;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {{QStringLiteral("Save"), platform::AlertButton::Role::Default},
                       {QStringLiteral("Don't Save"), platform::AlertButton::Role::Destructive},
                       {QStringLiteral("Cancel"), platform::AlertButton::Role::Cancel}};

    QStringList plainTexts;
    QStringList otherTexts;
    bool answered = false;
    const std::optional<qsizetype> answer = runAnswered(
        request,
        [&](QMessageBox *box) {
            // This also finds labels the box makes for itself. One without text, such as a label
            // that holds just the icon, says nothing about the format and is skipped.
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue;
                (label->textFormat() == Qt::PlainText ? plainTexts : otherTexts).append(label->text());
            }
            for (QAbstractButton *button : box->buttons()) {
                // The shown text carries an Alt marker, as in "&Don't Save", so it is removed
                // before comparing with the title from the request.
                if (QString(button->text()).remove(u'&') == u"Don't Save")
                    button->click();
            }
        },
        &answered);

    QVERIFY(answered);
    QCOMPARE(answer, std::optional<qsizetype>(1));
    // A label left on automatic detection lands in this list as well, so the test fails even for a
    // text that happens to look right.
    QCOMPARE(otherTexts, QStringList());
    QVERIFY2(plainTexts.contains(message), qPrintable(plainTexts.join(u'|')));
    QVERIFY2(plainTexts.contains(informativeText), qPrintable(plainTexts.join(u'|')));
}

void tst_WidgetAlerts::longTextsAreShownCut_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informativeText");
    QTest::addColumn<QString>("shownMessage");
    QTest::addColumn<QString>("shownInformativeText");

    // A value of 2 MB (an inlined image) and a selector list of 40,000
    // characters, as a message might name them.
    const QString value = u"url(data:image/png;base64,"_qs + u"QUJD"_qs.repeated(512 * 1024) + u')';
    // Seven characters repeated 5700 times make 39,900. The value above repeats four characters
    // 524,288 times, which makes 2,097,152.
    const QString selectors = u".item, "_qs.repeated(5700);
    // A cut line keeps its first shownTextLimit characters and gains one ellipsis, so it ends up
    // one character longer than the limit.
    const auto cut = [](const QString &text) { return text.left(look::shownTextLimit) + QChar(0x2026); };
    // The opening quote counts towards the limit, and the words after the value are lost with the
    // rest of the line.
    QTest::newRow("a value in the message")
        << (u"\""_qs + value + u"\" cannot be used."_qs) << u"Nothing was changed."_qs << cut(u"\""_qs + value)
        << u"Nothing was changed."_qs;
    // The limit holds per line: the long middle line loses its end, ": taken" included, while the
    // short lines before and after it stay whole.
    QTest::newRow("a selector on one line of several")
        << u"2 rulesets could not be renamed."_qs << (u".a: taken\n"_qs + selectors + u": taken\n.b: taken"_qs)
        << u"2 rulesets could not be renamed."_qs << (u".a: taken\n"_qs + cut(selectors) + u"\n.b: taken"_qs);
}

// A message naming a megabyte value or a long selector list shows each of
// its lines cut to what a line can show, so the box comes up at once.
void tst_WidgetAlerts::longTextsAreShownCut()
{
    QFETCH(QString, message);
    QFETCH(QString, informativeText);
    QFETCH(QString, shownMessage);
    QFETCH(QString, shownInformativeText);

    platform::AlertRequest request;
    request.message = message;
    request.informativeText = informativeText;
    request.buttons = {{QStringLiteral("OK"), platform::AlertButton::Role::Default}};

    QStringList texts;
    bool answered = false;
    const std::optional<qsizetype> answer = runAnswered(
        request,
        [&](QMessageBox *box) {
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (!label->text().isEmpty())
                    texts.append(label->text());
            }
            // The single button has the Default role, so Return presses it and the answer is index
            // 0.
            QTest::keyClick(box, Qt::Key_Return);
        },
        &answered);

    QVERIFY(answered);
    QCOMPARE(answer, std::optional<qsizetype>(0));
    // The failure text is limited to 3000 characters, because a box that did not cut its texts
    // would put megabytes into the test log.
    QVERIFY2(texts.contains(shownMessage), qPrintable(texts.join(u'|').left(3000)));
    QVERIFY2(texts.contains(shownInformativeText), qPrintable(texts.join(u'|').left(3000)));
}

// The rows show whom Return belongs to: the button with the Default role, or Cancel when no button
// has that role, but not a Destructive one. Overwrite and Cancel therefore give 1, although
// Overwrite comes first.
void tst_WidgetAlerts::returnAnswers_data()
{
    using Role = platform::AlertButton::Role;
    QTest::addColumn<QList<platform::AlertButton>>("buttons");
    QTest::addColumn<int>("answer");

    QTest::newRow("save, don't save, cancel: Save")
        << QList<platform::AlertButton>{{u"Save"_qs, Role::Default},
                                        {u"Don't Save"_qs, Role::Destructive},
                                        {u"Cancel"_qs, Role::Cancel}}
        << 0;
    // Another program's version on disk is not thrown away by Return.
    QTest::newRow("overwrite or cancel: Cancel")
        << QList<platform::AlertButton>{{u"Overwrite"_qs, Role::Destructive}, {u"Cancel"_qs, Role::Cancel}} << 1;
    QTest::newRow("revert or cancel: Revert")
        << QList<platform::AlertButton>{{u"Revert"_qs, Role::Default}, {u"Cancel"_qs, Role::Cancel}} << 0;
}

// Return in the box presses the button it is meant to.
void tst_WidgetAlerts::returnAnswers()
{
    QFETCH(QList<platform::AlertButton>, buttons);
    QFETCH(int, answer);
    platform::AlertRequest request;
    request.message = u"Question"_qs;
    request.buttons = buttons;

    bool answered = false;
    const std::optional<qsizetype> pressed = runAnswered(
        request, [](QMessageBox *box) { QTest::keyClick(box, Qt::Key_Return); }, &answered);
    QVERIFY(answered);
    QCOMPARE(pressed, std::optional<qsizetype>(answer));
}

void tst_WidgetAlerts::altLetterAnswers_data()
{
    using Role = platform::AlertButton::Role;
    QTest::addColumn<QList<platform::AlertButton>>("buttons");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");

    const QList<platform::AlertButton> unsaved{
        {u"Save"_qs, Role::Default}, {u"Don't Save"_qs, Role::Destructive}, {u"Cancel"_qs, Role::Cancel}};
    // These are Qt button texts: a single & marks the Alt letter and a doubled one is drawn as an
    // ampersand. In the last row Delete takes D, so "Don't & Cancel" moves on to O and reads
    // "D&on't && Cancel".
    const QStringList unsavedShown{u"&Save"_qs, u"&Don't Save"_qs, u"&Cancel"_qs};
    QTest::newRow("Alt+S: Save") << unsaved << unsavedShown << int(Qt::Key_S) << 0;
    QTest::newRow("Alt+D: Don't Save") << unsaved << unsavedShown << int(Qt::Key_D) << 1;
    QTest::newRow("Alt+C: Cancel") << unsaved << unsavedShown << int(Qt::Key_C) << 2;
    // A letter an earlier button took goes to the next one; an ampersand of
    // the title stays one.
    QTest::newRow("shared first letters")
        << QList<platform::AlertButton>{{u"Delete"_qs, Role::Destructive}, {u"Don't & Cancel"_qs, Role::Cancel}}
        << QStringList{u"&Delete"_qs, u"D&on't && Cancel"_qs} << int(Qt::Key_O) << 1;
}

// Each button has an Alt+letter of its own, the Linux way of answering an
// alert from the keyboard.
void tst_WidgetAlerts::altLetterAnswers()
{
    QFETCH(QList<platform::AlertButton>, buttons);
    QFETCH(QStringList, shown);
    QFETCH(int, key);
    QFETCH(int, answer);
    platform::AlertRequest request;
    request.message = u"Question"_qs;
    request.buttons = buttons;

    QStringList texts;
    bool answered = false;
    const std::optional<qsizetype> pressed = runAnswered(
        request,
        [&](QMessageBox *box) {
            // The texts have to be collected before the key is sent, because the key closes the
            // box.
            for (QAbstractButton *button : box->buttons())
                texts.append(button->text());
            QTest::keyClick(box, Qt::Key(key), Qt::AltModifier);
        },
        &answered);
    QVERIFY(answered);
    QCOMPARE(pressed, std::optional<qsizetype>(answer));
    // Both lists are sorted, since the box may return its buttons in another order than the
    // request gave them.
    texts.sort();
    QStringList expected = shown;
    expected.sort();
    QCOMPARE(texts, expected);
}

// A failure shows the warning sign, as a question before something that
// cannot be taken back does; news shows the information sign.
void tst_WidgetAlerts::iconTellsTheKind_data()
{
    using Style = platform::AlertRequest::Style;
    QTest::addColumn<Style>("style");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::newRow("a question before a loss") << Style::Warning << QMessageBox::Warning;
    // An error is expected to share the icon of a warning, not to use QMessageBox::Critical.
    QTest::newRow("a failure") << Style::Error << QMessageBox::Warning;
    QTest::newRow("news") << Style::Informational << QMessageBox::Information;
}

void tst_WidgetAlerts::iconTellsTheKind()
{
    QFETCH(platform::AlertRequest::Style, style);
    QFETCH(QMessageBox::Icon, icon);
    platform::AlertRequest request;
    request.style = style;
    request.message = u"\"a.css\" could not be saved."_qs;
    request.buttons = {{u"OK"_qs, platform::AlertButton::Role::Default}};

    // No row expects NoIcon, so a callback that did not run cannot pass for a right answer.
    QMessageBox::Icon shown = QMessageBox::NoIcon;
    bool answered = false;
    runAnswered(
        request,
        [&](QMessageBox *box) {
            shown = box->icon();
            // There is one button, so the first is the one that closes the box; its index does not
            // matter here and is dropped.
            box->buttons().first()->click();
        },
        &answered);
    QVERIFY(answered);
    QCOMPARE(shown, icon);
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(tst_WidgetAlerts)
#include "tst_widgetalerts.moc"
