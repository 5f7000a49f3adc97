/*
 * Cuts file paths into parts and puts files in one fixed order by path. The cutting functions drop
 * trailing slashes first, so "/a/b/" and "/a/b" give the same parts. Ordering takes two steps: a
 * text is brought to NFC, then compared by code point; sorting does the first step once per file.
 * Nothing here reads the disk or keeps state between calls.
 */
#include "FilePaths.h"

#include <QDir>
#include <QUrl>

#include <algorithm>
#include <utility>
#include <vector>

namespace velorin::workspace::FilePaths {

namespace {

QStringView withoutTrailingSeparators(QStringView path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// Texts of characters below U+0300 are their own canonical composition; file
// paths nearly always are, which saves a normalisation per comparison.
QString composed(QStringView text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0x300)
            return text.toString().normalized(QString::NormalizationForm_C);
    }
    return text.toString();
}

} // namespace

QString path(const QUrl &url)
{
    // The view points into the temporary string from toLocalFile(), which lives only until this
    // statement ends, so the copy must be made here.
    return withoutTrailingSeparators(url.toLocalFile()).toString();
}

QString standardized(QStringView path)
{
    return QDir::cleanPath(path.toString());
}

QString lastComponent(QStringView path)
{
    path = withoutTrailingSeparators(path);
    if (path == u"/")
        return QStringLiteral("/");
    // Without a slash this is -1, so the slice starts at 0 and a bare name comes back whole.
    const qsizetype slash = path.lastIndexOf(u'/');
    return path.sliced(slash + 1).toString();
}

QString removingLastComponent(QStringView path)
{
    path = withoutTrailingSeparators(path);
    if (path == u"/")
        return QString();
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return withoutTrailingSeparators(path.first(slash)).toString();
}

bool hasStylesheetExtension(QStringView name)
{
    if (name.size() < 4 || name[name.size() - 4] != u'.')
        return false;
    const auto lower = [](QChar ch) {
        const char16_t c = ch.unicode();
        return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
    };
    return lower(name[name.size() - 3]) == u'c' && lower(name[name.size() - 2]) == u's'
        && lower(name[name.size() - 1]) == u's';
}

int compareComposed(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        int x = a[i].unicode();
        int y = b[i].unicode();
        if (x == y)
            continue;
        // UTF-16 units order code points correctly except that surrogates
        // (U+10000 and up) sort below U+E000..U+FFFF; lift them above.
        if (x >= 0xD800 && y >= 0xD800) {
            // E000..FFFF moves down to D800..F7FF and surrogates D800..DFFF up to F800..FFFF, so
            // the two ranges swap without overlapping: U+FFFF becomes F7FF, below the lead
            // surrogate of U+10000, now F800.
            x = x >= 0xE000 ? x - 0x800 : x + 0x2000;
            y = y >= 0xE000 ? y - 0x800 : y + 0x2000;
        }
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString composedPath(QStringView path)
{
    return composed(path);
}

int compare(QStringView a, QStringView b)
{
    return compareComposed(composed(a), composed(b));
}

void sortByPath(QList<model::CSSFilePtr> &files)
{
    // Compose every path once rather than once per comparison.
    std::vector<std::pair<QString, model::CSSFilePtr>> keyed;
    keyed.reserve(files.size());
    // std::move is only a cast here: the pointer leaves files inside emplace_back, after the key
    // was computed, so file is still set when url() is called.
    for (auto &file : files)
        keyed.emplace_back(composed(file->url().toLocalFile()), std::move(file));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &x, const auto &y) { return compareComposed(x.first, y.first) < 0; });
    for (qsizetype i = 0; i < files.size(); ++i)
        files[i] = std::move(keyed[size_t(i)].second);
}

} // namespace velorin::workspace::FilePaths
