#pragma once

#include "code/SyncedText.h"

#include <QList>
#include <QString>

#include <functional>

namespace velorin::test {

// A code document over a plain string, for the code tab's controller without
// a text view. Like the text view it reports every change of its
// characters, its writer's own included, and moves the caret along with
// them as a text cursor moves: a caret at or after a change's start goes
// past what was put in. It records what was written into it.
class StringSyncedText : public code::SyncedText
{
public:
    // (position, removed, added), after each change.
    std::function<void(qsizetype, qsizetype, qsizetype)> changed;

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
    void replace(qsizetype position, qsizetype removed, QStringView text) override
    {
        replacements.append({position, removed, text.toString()});
        change(position, removed, text.toString());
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
    Selection selection() const override { return m_selection; }
    void setSelection(Selection selection) override { m_selection = selection; }

private:
    void change(qsizetype position, qsizetype removed, const QString &text)
    {
        m_text.replace(position, removed, text);
        const auto follow = [&](qsizetype &offset) {
            if (offset >= position + removed)
                offset += text.size() - removed;
            else if (offset >= position)
                offset = position + text.size();
        };
        follow(m_selection.anchor);
        follow(m_selection.position);
        if (changed)
            changed(position, removed, text.size());
    }

    QString m_text;
    Selection m_selection;
};

} // namespace velorin::test
