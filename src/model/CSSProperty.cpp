/*
 * Builds declarations and compares them: one constructor creates an id, the other takes the id it
 * is given, and equality tests ids before texts.
 */
#include "CSSProperty.h"

#include "platform/Text.h"

namespace velorin::model {

using platform::canonicallyEqual;

CSSProperty::CSSProperty(QString name, QString value)
    : id(ItemId::create())
    , name(std::move(name))
    , value(std::move(value))
{
}

CSSProperty::CSSProperty(ItemId id, QString name, QString value, QStringList leadingComments,
                         std::optional<QString> trailingComment)
    : id(id)
    , name(std::move(name))
    , value(std::move(value))
    , leadingComments(std::move(leadingComments))
    , trailingComment(std::move(trailingComment))
{
}

bool operator==(const CSSProperty &a, const CSSProperty &b)
{
    if (a.id != b.id || !canonicallyEqual(a.name, b.name) || !canonicallyEqual(a.value, b.value))
        return false;
    // The sizes must agree first, because the loop below indexes both lists up to a's size.
    if (a.leadingComments.size() != b.leadingComments.size())
        return false;
    for (qsizetype i = 0; i < a.leadingComments.size(); ++i) {
        if (!canonicallyEqual(a.leadingComments[i], b.leadingComments[i]))
            return false;
    }
    if (a.trailingComment.has_value() != b.trailingComment.has_value())
        return false;
    // Both are present or both absent by now, so b's comment is dereferenced only when it exists.
    return !a.trailingComment || canonicallyEqual(*a.trailingComment, *b.trailingComment);
}

} // namespace velorin::model
