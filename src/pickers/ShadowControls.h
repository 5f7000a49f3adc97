#pragma once

#include "PickerIcons.h"

#include <QAbstractButton>

// The small controls of the box-shadow editor's layer rows, drawn as fields:
// as wide as their column, fieldRowHeight tall, on a rounded rectangle with a
// thin border inside its edge.
namespace velorin::pickers {

inline constexpr int fieldRowHeight = 22;
inline constexpr qreal fieldCornerRadius = 5;

// A field-sized switch with a short text: an accent fill with light text when
// on, the control background with secondary text when off. Checkable; a
// click flips it and emits clicked(bool) once. It shows whatever
// setChecked() last gave it, so the caller's state stays the one truth.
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

// A field-sized button showing one icon in the secondary colour, with a
// tooltip; clicked() runs its action.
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
