#pragma once

#include "code/SyncedText.h"

#include <QList>
#include <QString>

#include <functional>

namespace velorin::test {

// A code document over a plain string, for the code tab's controller without
// a text view. Like the code tab's document it announces every change of
// its characters, its writer's own included, and moves the caret along
// with them as a text cursor moves: a caret at or after a change's start
// goes past what was put in, unless the writer carries it. It records what
// was written into it.
class StringSyncedText : public code::SyncedText
{
public:
    struct Replacement
    {
        qsizetype position = 0;
        qsizetype removed = 0;
        QString text;
        friend bool operator==(const Replacement &, const Replacement &) = default;
    };
    QList<Replacement> replacements; // by replace()
    QList<QString> appended;         // by append()
    bool filling = false;            // between beginFill() and endFill()
    FillMode fillMode = FillMode::AtOnce;
    qsizetype fillLines = 0;
    int undoClears = 0;

    // An edit of the user's.
    void type(qsizetype position, qsizetype removed, const QString &text) { change(position, removed, text); }

    qsizetype length() const override { return m_text.size(); }
    QString text() const override { return m_text; }
    QString text(qsizetype position, qsizetype count) const override { return m_text.sliced(position, count); }
    void replace(qsizetype position, qsizetype removed, QStringView text, const PlaceCarrier &carry) override
    {
        replacements.append({position, removed, text.toString()});
        change(position, removed, text.toString(), carry);
    }
    void beginFill(qsizetype lineCount, FillMode mode) override
    {
        change(0, m_text.size(), QString());
        filling = true;
        fillMode = mode;
        fillLines = lineCount;
        appended.clear();
    }
    void append(const QString &text, qsizetype from, qsizetype count) override
    {
        appended.append(text.sliced(from, count));
        change(m_text.size(), 0, appended.last());
    }
    void endFill() override { filling = false; }
    void clearUndoHistory() override { ++undoClears; }
    code::TextSelection selection() const override { return m_selection; }
    void setSelection(code::TextSelection selection) override { m_selection = selection; }

private:
    void change(qsizetype position, qsizetype removed, const QString &text, const PlaceCarrier &carry = {})
    {
        const auto follow = [&](qsizetype &offset) {
            if (carry && offset >= position && offset <= position + removed) {
                if (const std::optional<qsizetype> carried = carry(offset)) {
                    offset = *carried;
                    return;
                }
            }
            if (offset >= position + removed)
                offset += text.size() - removed;
            else if (offset >= position)
                offset = position + text.size();
        };
        follow(m_selection.anchor);
        follow(m_selection.position);
        m_text.replace(position, removed, text);
        announceChange(position, removed, text.size());
    }

    QString m_text;
    code::TextSelection m_selection;
};

} // namespace velorin::test
