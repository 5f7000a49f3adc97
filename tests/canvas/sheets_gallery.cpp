// Shows each of the canvas's sheets over a window and saves pictures of
// them, for looking at them by eye:
//   sheets_gallery OUTPUT_FOLDER
// Run it under a display server (xvfb-run works); it is not a test.

#include "canvas/MediaQuerySheet.h"
#include "canvas/NewRulesetSheet.h"
#include "canvas/NewVariableSheet.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace velorin::canvas;

namespace {

bool save(QDialog *sheet, const QString &folder, const QString &name)
{
    sheet->open();
    if (!QTest::qWaitForWindowExposed(sheet))
        return false;
    QTest::qWait(200); // let the focus frame and the caret settle
    const bool saved = sheet->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    sheet->hide();
    return saved;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    QWidget window;
    window.resize(800, 600);
    window.show();

    NewRulesetSheet ruleset({u"(max-width: 768px)"_qs, u"print"_qs}, &window);
    ruleset.setTexts(u".card "_qs, QString());
    NewVariableSheet variable({u":root"_qs, u".card"_qs}, &window);
    variable.setTexts(u"--brand"_qs, u"#3b82f6"_qs, u":root"_qs);
    NewVariableSheet variableAlone({}, &window);
    variableAlone.setTexts(u"--"_qs, QString(), u":root"_qs);
    MediaQuerySheet wrap(false, {}, &window);
    MediaQuerySheet edit(true, {u"(max-width: 768px)"_qs}, &window);
    edit.setText(u"(max-width: 768px)"_qs);

    const bool ok = save(&ruleset, folder, u"new-ruleset"_qs) && save(&variable, folder, u"new-variable"_qs)
        && save(&variableAlone, folder, u"new-variable-no-rulesets"_qs) && save(&wrap, folder, u"wrap-media-query"_qs)
        && save(&edit, folder, u"edit-media-query"_qs);
    return ok ? 0 : 1;
}
