#pragma once

#include <QChar>
#include <QStringView>

namespace velorin::platform {

// The two whitespace sets that every "trimmed" text in Velorin uses. Nothing
// else defines whitespace for user text or stylesheet text.
//
// Spaces: space, tab and the other Unicode space separators (category Zs);
// no line breaks.
inline bool isSpace(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c < 0x80)
        return c == u' ' || c == u'\t';
    return ch.category() == QChar::Separator_Space;
}

// Spaces and line breaks: the spaces set plus LF, VT, FF, CR, NEL, U+2028 and
// U+2029.
inline bool isSpaceOrLineBreak(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c < 0x80)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c == 0x0085 || c == 0x2028 || c == 0x2029 || ch.category() == QChar::Separator_Space;
}

// Remove characters of the set from both ends, never from the middle. The
// result views the argument's text.
QStringView trimmedSpaces(QStringView text);
QStringView trimmedSpacesAndLineBreaks(QStringView text);

} // namespace velorin::platform

namespace velorin::platform {

// Equality of two texts as Unicode text: canonically equivalent texts (a
// precomposed letter and its decomposed form) are equal.
bool canonicallyEqual(QStringView a, QStringView b);
// A key that stands for all the canonically equivalent forms of text in a
// set or hash: text itself when no character of it has another canonical
// form, else its composed form.
QString canonicalKey(const QString &text);

} // namespace velorin::platform

#include <initializer_list>

class QString;

namespace velorin::platform {

// The parts one after another, in one allocation.
QString concat(std::initializer_list<QStringView> parts);

// A copy of text with room to grow by a sixteenth: a long text edited in
// place (a data: URI typed into) is otherwise copied whole again by the
// first character added, to make room for it.
QString withRoomToGrow(QStringView text);
// An empty string with the room withRoomToGrow() gives a text of size
// characters.
QString roomToGrowFor(qsizetype size);

} // namespace velorin::platform
