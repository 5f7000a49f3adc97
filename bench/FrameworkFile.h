#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace velorin::bench {

// The folder of the npm packages whose stylesheets scripts/fetch-stylesheets
// installs into the build tree (scripts/bench installs them).
inline QString frameworkStylesheetsDir()
{
    return QStringLiteral(VELORIN_REAL_STYLESHEETS_DIR);
}

// The first rule of frameworksText(): small, as the one a user fixes at the
// top of a large file.
inline constexpr char16_t FrameworksFirstRule[] = u".page-title {\n    color: #123456;\n}\n\n";

// Real frameworks' stylesheets written one after the other until the text
// holds at least bytes UTF-16 units (about as many bytes of UTF-8), after a
// small first rule; empty when the stylesheets are not installed.
inline QString frameworksText(qsizetype bytes)
{
    static const QStringList names = {
        QStringLiteral("bootstrap/dist/css/bootstrap.css"), QStringLiteral("bulma/css/bulma.css"),
        QStringLiteral("tachyons/css/tachyons.css"),        QStringLiteral("@fortawesome/fontawesome-free/css/all.css"),
        QStringLiteral("animate.css/animate.css"),          QStringLiteral("purecss/build/pure.css"),
        QStringLiteral("normalize.css/normalize.css"),
    };
    QStringList sheets;
    qsizetype round = 0;
    for (const QString &name : names) {
        QFile file(QDir(frameworkStylesheetsDir()).filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        QString sheet = QString::fromUtf8(file.readAll());
        if (!sheet.endsWith(u'\n'))
            sheet.append(u'\n');
        round += sheet.size() + 1;
        sheets.append(std::move(sheet));
    }
    QString text;
    text.reserve(bytes + round);
    text.append(QStringView(FrameworksFirstRule));
    while (text.size() < bytes) {
        for (const QString &sheet : std::as_const(sheets)) {
            text.append(sheet);
            text.append(u'\n');
        }
    }
    return text;
}

} // namespace velorin::bench
