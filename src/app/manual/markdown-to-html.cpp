// Writes the user's manual as HTML at build time, with Qt's own Markdown
// reader: markdown-to-html <page.md> <page.html> [<page.md> <page.html>]...
// Each page's links to other Markdown pages beside it lead to their HTML
// copies, and its title is its first heading. Exits with 1, saying why, when
// a page cannot be read or written.

#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

namespace {

// A link to another page of the manual, "docs/page.md" or "page.md#part",
// leads to "docs/page.html"; addresses with a scheme stay as they are.
QString htmlTarget(const QString &href)
{
    QUrl url(href);
    if (!url.isRelative() || !url.path().endsWith(QLatin1String(".md")))
        return href;
    QString path = url.path();
    path.chop(3);
    url.setPath(path + QLatin1String(".html"));
    return url.toString();
}

void leadLinksToHtml(QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.isAnchor())
                continue;
            const QString target = htmlTarget(format.anchorHref());
            if (target == format.anchorHref())
                continue;
            format.setAnchorHref(target);
            QTextCursor cursor(&document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

QString firstHeading(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() > 0)
            return block.text();
    }
    return {};
}

bool convert(const QString &markdownPath, const QString &htmlPath)
{
    QFile input(markdownPath);
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "markdown-to-html: %s: %s\n", qPrintable(markdownPath), qPrintable(input.errorString()));
        return false;
    }
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(input.readAll()), QTextDocument::MarkdownDialectGitHub);
    leadLinksToHtml(document);
    document.setMetaInformation(QTextDocument::DocumentTitle, firstHeading(document));

    QSaveFile output(htmlPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(document.toHtml().toUtf8()) < 0 || !output.commit()) {
        std::fprintf(stderr, "markdown-to-html: %s: %s\n", qPrintable(htmlPath), qPrintable(output.errorString()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    // Fonts need a GUI application; a build has no display to show one on.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QStringList arguments = application.arguments().mid(1);
    if (arguments.isEmpty() || arguments.size() % 2 != 0) {
        std::fprintf(stderr, "usage: markdown-to-html <page.md> <page.html> [<page.md> <page.html>]...\n");
        return 1;
    }
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        if (!convert(arguments.at(i), arguments.at(i + 1)))
            return 1;
    }
    return 0;
}
