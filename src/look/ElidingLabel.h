#pragma once

#include <QLabel>

namespace velorin::look {

// A one-line title that, when its column is too narrow, ends with an
// ellipsis and shows its whole text in a tooltip. text() is what is shown;
// fullText() the whole, which assistive technology reads too.
class ElidingLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidingLabel(QWidget *parent = nullptr);

    const QString &fullText() const { return m_fullText; }
    void setFullText(const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace velorin::look
