#pragma once

#include "SyntaxColoring.h"

#include <QFont>
#include <QString>

#include <memory>
#include <optional>
#include <unordered_map>

class QTextLayout;

namespace velorin::code {

class LineColors;
class TextStore;

// The layouts of a text view's lines, made when they are asked for, each
// line on its own (a QTextLayout wrapping at the text's width), and kept
// while the line's text, its colours' context, the width, the font and the
// appearance stay the same. Only the lines asked for are ever laid out or
// coloured; keepOnly() lets go of the lines far from the view.
//
// Every screen line is lineHeight high; screen line n of a layout is at
// y = n * lineHeight in it.
class LineLayouts
{
public:
    // store and colors: not owned; outlive this object.
    LineLayouts(const TextStore *store, LineColors *colors);
    ~LineLayouts();

    // What every layout is made with: a change lets go of all of them.
    void setFont(const QFont &font, int lineHeight);
    void setWidth(int width);
    void setAppearance(CodeAppearance appearance);
    int lineHeight() const { return m_lineHeight; }

    // An input method's text being composed, shown (not stored) before
    // column of line; an empty text shows none.
    void setPreedit(qsizetype line, qsizetype column, const QString &text);

    // The line laid out, for where only its screen lines matter: coloured
    // if it already is, plain otherwise (a line out of view is not coloured
    // for being measured).
    const QTextLayout *geometry(qsizetype line);
    // The line laid out with its colours, for painting.
    const QTextLayout *colored(qsizetype line);
    qsizetype screenLineCount(qsizetype line);
    // The colours the line was laid out with, while they are still right.
    std::optional<QList<ColoredSpan>> shownColors(qsizetype line);

    // After the store changed: the lines from firstLine to lastOldLine (as
    // they were numbered) were replaced, and the ones after them moved by
    // lineDelta.
    void linesChanged(qsizetype firstLine, qsizetype lastOldLine, qsizetype lineDelta);
    void clear();
    // Lets go of the layouts of the lines outside [first, last].
    void keepOnly(qsizetype first, qsizetype last);

private:
    struct Entry
    {
        std::unique_ptr<QTextLayout> layout;
        QList<ColoredSpan> spans;
        LineContext context;
        bool colored = false;
        quint64 generation = 0;
        QString preedit;
        qsizetype preeditColumn = 0;
    };

    bool isCurrent(const Entry &entry, qsizetype line) const;
    Entry &make(qsizetype line, bool colored);
    std::unique_ptr<QTextLayout> layOut(qsizetype line, const QList<ColoredSpan> &spans) const;

    const TextStore *m_store; // not owned
    LineColors *m_colors;     // not owned
    std::unordered_map<qsizetype, Entry> m_entries;
    quint64 m_generation = 1; // counts the changes of what all layouts are made with
    QFont m_font;
    int m_lineHeight = 1;
    int m_width = 1;
    CodeAppearance m_appearance = CodeAppearance::Light;
    qsizetype m_preeditLine = -1;
    qsizetype m_preeditColumn = 0;
    QString m_preedit;
};

} // namespace velorin::code
