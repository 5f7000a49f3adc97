#pragma once

#include <QString>
#include <QtGlobal>

namespace velorin::test {

// The stylesheet tests/support/framework.css: a framework's distributed file
// of some hundred rules, always there, unlike the npm packages' stylesheets
// that scripts/fetch-stylesheets installs into the build tree.
inline QString shippedFrameworkStylesheet()
{
    return QStringLiteral(VELORIN_FRAMEWORK_STYLESHEET);
}

// Whether a missing npm stylesheet fails the test rather than leaving it to
// the shipped one: on a CI machine (CI set, and not to "false" or "0") the
// fetch step ran, so its absence is a fault to see, not a reason to test less.
inline bool fetchedStylesheetsRequired()
{
    const QString ci = qEnvironmentVariable("CI");
    return !ci.isEmpty() && ci != u"false" && ci != u"0";
}

} // namespace velorin::test
