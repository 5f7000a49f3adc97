#pragma once

#include <QWidget>

namespace velorin::properties {

// A title of up to a few lines that wraps between words where it can and
// anywhere else where it must (a selector such as ".nav>.item,.nav>.link"
// has no spaces), so that it never widens its column. Text beyond the last
// line is cut with an ellipsis and read in a tooltip; assistive technology
// reads it too. A text of thousands of characters is shown, read and laid
// out only as far as a few lines can show it.
//
// A renamable title (the selector of the one ruleset shown) is a button to
// assistive technology, named by its text, that starts the rename; when it
// holds the keyboard (the panel leaves it there after a rename) it shows a
// focus frame, and Return, Enter, Space or F2 start the rename as a click
// does. Otherwise it is a heading.
class WrappedTitle : public QWidget
{
    Q_OBJECT

public:
    explicit WrappedTitle(int maximumLines, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the text needs more lines than the title shows at its width.
    bool isCut() const;

    bool isRenamable() const { return m_renamable; }
    void setRenamable(bool renamable);

Q_SIGNALS:
    void clicked();

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The number of lines text takes at width, at most m_maximumLines.
    int lineCount(int width) const;

    QString m_text;
    QString m_shown; // m_text as one line shows it, bounded in length
    int m_maximumLines;
    bool m_renamable = false;
};

} // namespace velorin::properties
