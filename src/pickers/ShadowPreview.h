#pragma once

#include "ShadowSpec.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace velorin::pickers {

// The live preview band of the shadow editor: the layers drawn on a sample
// box, or behind the text "Aa" for text-shadow (see ShadowRenderer). The
// drawing is kept until the layers, the size, the scale or the palette
// change, so repaints cost nothing while nothing is edited.
class ShadowPreview : public QWidget
{
    Q_OBJECT

public:
    ShadowPreview(bool supportsInset, bool isText, QWidget *parent = nullptr);

    void setShadows(const QList<ShadowSpec> &shadows);
    const QList<ShadowSpec> &shadows() const { return m_shadows; }
    bool isText() const { return m_isText; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<ShadowSpec> m_shadows;
    bool m_supportsInset;
    bool m_isText;
    QImage m_drawing; // empty when out of date
};

} // namespace velorin::pickers
