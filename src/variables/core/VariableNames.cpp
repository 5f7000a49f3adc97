#include "VariableNames.h"

#include "model/CSSTextSafety.h"
#include "platform/Text.h"

namespace velorin::variables {

namespace {

// A character that continues a CSS identifier, so that "var(" right after
// it is the tail of another function's name ("myvar(").
bool continuesIdentifier(QChar ch)
{
    const char16_t c = ch.unicode();
    return c >= 0x80 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
        || c == u'_' || c == u'\\';
}

bool endsReference(QChar ch)
{
    return ch == u',' || ch == u')' || platform::isSpaceOrLineBreak(ch);
}

// The index after the comment that starts at i ("/*"), or the end.
qsizetype skipComment(QStringView text, qsizetype i)
{
    const qsizetype end = text.indexOf(u"*/", i + 2);
    return end < 0 ? text.size() : end + 2;
}

// The index after the string that starts at i with its quote, or the end.
qsizetype skipString(QStringView text, qsizetype i)
{
    const QChar quote = text[i];
    for (qsizetype j = i + 1; j < text.size(); ++j) {
        if (text[j] == u'\\')
            ++j;
        else if (text[j] == quote)
            return j + 1;
    }
    return text.size();
}

} // namespace

bool isValidVariableName(QStringView name)
{
    if (name.size() < 3 || !name.startsWith(u"--"))
        return false;
    for (const QChar ch : name) {
        switch (ch.unicode()) {
        case u';':
        case u'{':
        case u'}':
        case u'(':
        case u')':
        case u'"':
        case u'\'':
            return false;
        default:
            if (platform::isSpaceOrLineBreak(ch))
                return false;
        }
    }
    if (name.contains(u"/*") || name.contains(u"*/"))
        return false;
    return !model::changesStructureWhenWritten(name, model::TextRole::PropertyName);
}

std::optional<QString> renameReferences(QStringView text, QStringView oldName, QStringView newName)
{
    // Most texts do not mention the name at all.
    if (oldName.isEmpty() || !text.contains(oldName))
        return std::nullopt;

    QString result;
    qsizetype copied = 0; // text before this index is in result or unchanged
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text[i];
        if (ch == u'/' && i + 1 < text.size() && text[i + 1] == u'*') {
            i = skipComment(text, i);
            continue;
        }
        if (ch == u'"' || ch == u'\'') {
            i = skipString(text, i);
            continue;
        }
        if (ch == u'\\') {
            i += 2;
            continue;
        }
        if ((ch == u'v' || ch == u'V') && text.sliced(i).startsWith(u"var(", Qt::CaseInsensitive)
            && (i == 0 || !continuesIdentifier(text[i - 1]))) {
            qsizetype name = i + 4;
            while (name < text.size() && platform::isSpaceOrLineBreak(text[name]))
                ++name;
            const qsizetype after = name + oldName.size();
            if (after < text.size() && text.sliced(name).startsWith(oldName) && endsReference(text[after])) {
                if (result.isEmpty())
                    result.reserve(text.size() + newName.size() - oldName.size() + 16);
                result.append(text.sliced(copied, name - copied));
                result.append(newName);
                copied = after;
                i = after;
                continue;
            }
            i = name;
            continue;
        }
        ++i;
    }
    if (copied == 0)
        return std::nullopt;
    result.append(text.sliced(copied));
    return result;
}

} // namespace velorin::variables
