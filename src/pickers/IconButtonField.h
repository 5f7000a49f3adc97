#pragma once

#include "PickerIcons.h"
#include "ShadowFieldMetrics.h"

#include <QAbstractButton>

namespace velorin::pickers {

// A field-sized button showing one icon in the secondary colour, with a
// tooltip; clicked() runs its action. Sized like the other fields of a
// box-shadow layer row so the row's columns line up.
class IconButtonField : public QAbstractButton
{
    Q_OBJECT

public:
    IconButtonField(PickerIcon icon, const QString &help, QWidget *parent = nullptr);

    PickerIcon icon() const { return m_icon; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    PickerIcon m_icon;
};

} // namespace velorin::pickers
