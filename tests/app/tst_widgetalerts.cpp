#include "WidgetAlerts.h"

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
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || *answered)
            return;
        *answered = true;
        answer(box);
    });
    poll.start();
    app::WidgetAlerts alerts;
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
    void returnAnswers_data();
    void returnAnswers();
};

void tst_WidgetAlerts::textsAreShownAsWritten_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("informativeText");

    QTest::newRow("markup in the message") << QStringLiteral("Save changes to \"<i>a.css\" before closing?")
                                           << QStringLiteral("Your changes will be lost if you don't save.");
    QTest::newRow("markup in the informative text")
        << QStringLiteral("2 files could not be saved.")
        << QStringLiteral("<b>a.css</b>: Permission denied\n<i>b.css: No space left on device");
    QTest::newRow("link in the informative text")
        << QStringLiteral("Delete?") << QStringLiteral("<a href=\"file:///etc\">x.css</a> will be moved to the trash.");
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
            for (const QLabel *label : box->findChildren<QLabel *>()) {
                if (label->text().isEmpty())
                    continue;
                (label->textFormat() == Qt::PlainText ? plainTexts : otherTexts).append(label->text());
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == u"Don't Save")
                    button->click();
            }
        },
        &answered);

    QVERIFY(answered);
    QCOMPARE(answer, std::optional<qsizetype>(1));
    QCOMPARE(otherTexts, QStringList());
    QVERIFY2(plainTexts.contains(message), qPrintable(plainTexts.join(u'|')));
    QVERIFY2(plainTexts.contains(informativeText), qPrintable(plainTexts.join(u'|')));
}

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

QTEST_MAIN(tst_WidgetAlerts)
#include "tst_widgetalerts.moc"
