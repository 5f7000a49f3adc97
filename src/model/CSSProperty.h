#pragma once

#include "ItemId.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velorin::model {

// The comments before a declaration: read and written as a QStringList, held
// behind one pointer that is null when there are none, since nearly every
// declaration has none and a list inline would cost each of them its room.
class CSSLeadingComments
{
public:
    CSSLeadingComments() = default;
    CSSLeadingComments(QStringList comments) { *this = std::move(comments); }
    CSSLeadingComments(const CSSLeadingComments &other) { *this = other; }
    CSSLeadingComments(CSSLeadingComments &&other) noexcept = default;

    CSSLeadingComments &operator=(const CSSLeadingComments &other)
    {
        if (this != &other)
            *this = other.list();
        return *this;
    }
    CSSLeadingComments &operator=(CSSLeadingComments &&other) noexcept = default;
    CSSLeadingComments &operator=(QStringList comments)
    {
        if (comments.isEmpty())
            m_comments.reset();
        else if (m_comments)
            *m_comments = std::move(comments);
        else
            m_comments = std::make_unique<QStringList>(std::move(comments));
        return *this;
    }

    const QStringList &list() const { return m_comments ? *m_comments : noComments(); }
    operator const QStringList &() const { return list(); }

    bool isEmpty() const { return !m_comments; }
    qsizetype size() const { return list().size(); }
    qsizetype count() const { return size(); }
    const QString &at(qsizetype index) const { return list().at(index); }
    const QString &operator[](qsizetype index) const { return list()[index]; }
    const QString &first() const { return list().first(); }
    const QString &last() const { return list().last(); }
    QStringList::const_iterator begin() const { return list().begin(); }
    QStringList::const_iterator end() const { return list().end(); }

    friend bool operator==(const CSSLeadingComments &a, const CSSLeadingComments &b) { return a.list() == b.list(); }
    friend bool operator==(const CSSLeadingComments &a, const QStringList &b) { return a.list() == b; }

private:
    static const QStringList &noComments();

    std::unique_ptr<QStringList> m_comments; // owned; null when there are none
};

// The comment after a declaration: read and written as a
// std::optional<QString>, held behind one pointer that is null when there is
// none (an empty comment text is still a comment).
class CSSTrailingComment
{
public:
    CSSTrailingComment() = default;
    CSSTrailingComment(std::nullopt_t) { }
    CSSTrailingComment(QString comment) { *this = std::move(comment); }
    CSSTrailingComment(std::optional<QString> comment) { *this = std::move(comment); }
    CSSTrailingComment(const CSSTrailingComment &other) { *this = other; }
    CSSTrailingComment(CSSTrailingComment &&other) noexcept = default;

    CSSTrailingComment &operator=(const CSSTrailingComment &other)
    {
        if (this != &other)
            *this = other.toOptional();
        return *this;
    }
    CSSTrailingComment &operator=(CSSTrailingComment &&other) noexcept = default;
    CSSTrailingComment &operator=(std::nullopt_t)
    {
        m_comment.reset();
        return *this;
    }
    CSSTrailingComment &operator=(QString comment)
    {
        if (m_comment)
            *m_comment = std::move(comment);
        else
            m_comment = std::make_unique<QString>(std::move(comment));
        return *this;
    }
    CSSTrailingComment &operator=(std::optional<QString> comment)
    {
        if (comment)
            return *this = std::move(*comment);
        return *this = std::nullopt;
    }

    bool has_value() const { return bool(m_comment); }
    explicit operator bool() const { return has_value(); }
    // As std::optional: only when there is a comment.
    const QString &operator*() const { return *m_comment; }
    const QString *operator->() const { return m_comment.get(); }
    const QString &value() const { return *m_comment; }
    void reset() { m_comment.reset(); }

    std::optional<QString> toOptional() const { return m_comment ? std::optional<QString>(*m_comment) : std::nullopt; }
    operator std::optional<QString>() const { return toOptional(); }

    friend bool operator==(const CSSTrailingComment &a, const CSSTrailingComment &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const CSSTrailingComment &a, const std::optional<QString> &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const CSSTrailingComment &a, std::nullopt_t) { return !a; }

private:
    std::unique_ptr<QString> m_comment; // owned; null when there is none
};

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
