#pragma once

#include <QLabel>

namespace velorin::look {

// A one-line plain-text title that, when its column is too narrow, is drawn
// ending with an ellipsis and shows its whole text in a tooltip. text() is
// always the whole text, which assistive technology reads too.
class ElidedTitle : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedTitle(QWidget *parent = nullptr);

    // Whether the text is drawn cut short at the label's width.
    bool isElided() const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velorin::look
