#pragma once

#include "ShadowFieldMetrics.h"

#include <QAbstractButton>

namespace velorin::pickers {

// A field-sized switch with a short text: an accent fill with light text when
// on, the control background with secondary text when off. Checkable; a
// click flips it and emits clicked(bool) once. It shows whatever
// setChecked() last gave it, so the caller's state stays the one truth.
// The box-shadow editor's rows use it for the inset switch.
class PillToggle : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PillToggle(const QString &label, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velorin::pickers
