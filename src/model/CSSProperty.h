#pragma once

#include "CSSLeadingComments.h"
#include "CSSTrailingComment.h"
#include "ItemId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velorin::model {

// One declaration of a rule: a value copied wherever it goes; an edit finds
// its declaration again by id.
//
// One with an empty name is kept text: a statement of the rule body that is
// no declaration ("@apply px-4 py-2", a lone identifier: no colon), or a
// nested rule kept as written because it stands deeper or resolves longer
// than nesting is followed. value holds its text, without a closing ";";
// the writer puts it back in its place. With no name, no lookup by
// property name finds it.
struct CSSProperty
{
    CSSProperty(QString name, QString value);
    CSSProperty(ItemId id, QString name, QString value, QStringList leadingComments = {},
                std::optional<QString> trailingComment = std::nullopt);

    bool isKeptText() const { return name.isEmpty(); }

    ItemId id;
    QString name;
    // Trimmed of spaces, but a value may still hold line breaks and comments.
    QString value;
    // Whole comment texts, delimiters included, that stand before the
    // declaration in the rule body, in source order.
    CSSLeadingComments leadingComments;
    // The comment after the declaration's semicolon on the same line.
    CSSTrailingComment trailingComment;
};

// All five fields count, the id and the comments included; texts compare as
// Unicode text (canonically equivalent texts are equal).
bool operator==(const CSSProperty &a, const CSSProperty &b);

} // namespace velorin::model
