#pragma once

#include "CodeTextView.h"

#include <QWidget>

namespace velorin::code {

// The strip at the text view's left edge with the line numbers; the view
// paints it (CodeTextView::paintGutter()).
class CodeTextView::Gutter : public QWidget
{
public:
    explicit Gutter(CodeTextView *view)
        : QWidget(view)
        , m_view(view)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override { m_view->paintGutter(event); }

private:
    CodeTextView *m_view; // not owned: the parent
};

} // namespace velorin::code
