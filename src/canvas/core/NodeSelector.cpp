/*
 * Classifies a selector by its first character and leading tag to choose its card's marker and
 * name, and counts compounds for the indent. The constructor stores the trimmed text, and the
 * other methods work from it without changing it. Id, class and nested are settled by the first
 * character; the rest are element selectors, which the tag tables divide further.
 */
#include "NodeSelector.h"

#include "platform/Text.h"

#include <QSet>

#include <algorithm>
#include <array>

namespace velorin::canvas {

namespace {

constexpr int maximumIndentLevel = 5;

// The leading tag: the text before the first character of splitters,
// lower-cased.
QString leadingTag(QStringView selector, QStringView splitters)
{
    // Without a splitter the whole selector is the tag; one that begins with a splitter gives an
    // empty tag. "A:hover" gives "a", which matches the lower-case tables.
    qsizetype end = 0;
    while (end < selector.size() && !splitters.contains(selector[end]))
        ++end;
    return selector.first(end).toString().toLower();
}

bool isVoidTag(QStringView tag)
{
    static constexpr std::array<QStringView, 11> voidTags = {
        u"img", u"input", u"br", u"hr", u"meta", u"link", u"area", u"base", u"col", u"embed", u"source",
    };
    return std::find(voidTags.begin(), voidTags.end(), tag) != voidTags.end();
}

const QSet<QString> &textElements()
{
    static const QSet<QString> tags = {
        u"p"_qs,    u"h1"_qs,   u"h2"_qs,      u"h3"_qs,         u"h4"_qs,     u"h5"_qs,      u"h6"_qs,
        u"span"_qs, u"a"_qs,    u"strong"_qs,  u"em"_qs,         u"b"_qs,      u"i"_qs,       u"small"_qs,
        u"s"_qs,    u"u"_qs,    u"mark"_qs,    u"label"_qs,      u"li"_qs,     u"dt"_qs,      u"dd"_qs,
        u"td"_qs,   u"th"_qs,   u"caption"_qs, u"blockquote"_qs, u"pre"_qs,    u"code"_qs,    u"q"_qs,
        u"cite"_qs, u"abbr"_qs, u"time"_qs,    u"figcaption"_qs, u"legend"_qs, u"summary"_qs,
    };
    return tags;
}

} // namespace

NodeSelector::NodeSelector(QStringView selector)
    : m_selector(platform::trimmedSpaces(selector).toString())
{
}

bool NodeSelector::isId() const
{
    return m_selector.startsWith(u'#');
}

bool NodeSelector::isClass() const
{
    return m_selector.startsWith(u'.');
}

bool NodeSelector::isNested() const
{
    return m_selector.startsWith(u'&');
}

bool NodeSelector::isElementSelector() const
{
    return !isId() && !isClass() && !isNested();
}

bool NodeSelector::isSelfClosing() const
{
    // Needs no isElementSelector() test: "#" and "." are splitters, so "#img" gives an empty tag,
    // while "&" stays in the tag, so "&img" matches no entry.
    return isVoidTag(leadingTag(m_selector, u"[.:# >+~"));
}

QString NodeSelector::baseTag() const
{
    return leadingTag(m_selector, u".[:#> +~*");
}

bool NodeSelector::isTextElement() const
{
    return isElementSelector() && !isSelfClosing() && textElements().contains(baseTag());
}

bool NodeSelector::isWidgetElement() const
{
    return isElementSelector() && !isSelfClosing() && !textElements().contains(baseTag());
}

QString NodeSelector::prefixLabel() const
{
    if (isId())
        return u"#"_qs;
    if (isNested())
        return u"&"_qs;
    if (isSelfClosing())
        return u"/>"_qs;
    return u"\u2022"_qs;
}

QString NodeSelector::prefixSymbol() const
{
    if (isTextElement())
        return u"character"_qs;
    if (isWidgetElement())
        return u"app"_qs;
    return {};
}

QString NodeSelector::displayName() const
{
    // The prefix test proves there is a first character, so sliced(1) stays in range even for a
    // lone "#", whose name is empty.
    if (isId() || isClass())
        return m_selector.sliced(1);
    if (isNested())
        return platform::trimmedSpaces(QStringView(m_selector).sliced(1)).toString();
    return m_selector;
}

int NodeSelector::indentLevel() const
{
    if (isId())
        return 0;
    int level = 0;
    for (const QStringView part : QStringView(m_selector).tokenize(u',')) {
        // A compound is counted at its first character, so a run of splitters such as " > "
        // separates only once: ".a > .b .c" has 3 compounds and gives level 2.
        int compounds = 0;
        bool inCompound = false;
        for (const QChar ch : part) {
            const char16_t c = ch.unicode();
            const bool splits = c == u' ' || c == u'>' || c == u'+' || c == u'~';
            if (!splits && !inCompound)
                ++compounds;
            inCompound = !splits;
        }
        // An empty part has 0 compounds and gives -1, which leaves level as it is.
        level = std::max(level, compounds - 1);
    }
    return std::min(level, maximumIndentLevel);
}

} // namespace velorin::canvas
