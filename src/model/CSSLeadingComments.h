#pragma once

// The comments before a declaration, as a CSSProperty holds them: its own
// type so that the many declarations without any pay one null pointer.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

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

} // namespace velorin::model
