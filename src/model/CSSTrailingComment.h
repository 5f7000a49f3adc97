#pragma once

// The comment after a declaration, as a CSSProperty holds it: its own type
// so that the many declarations without one pay one null pointer. Header
// only: every member is small and used where properties are copied.

#include <QString>

#include <memory>
#include <optional>

namespace velorin::model {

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

} // namespace velorin::model
