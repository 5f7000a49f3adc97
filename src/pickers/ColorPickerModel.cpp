/*
 * Stores each value before signalling and checks neither range nor equality, so listeners read the
 * new value and must tolerate repeats.
 */
#include "ColorPickerModel.h"

namespace velorin::pickers {

ColorPickerModel::ColorPickerModel(const QString &hexInput, QObject *parent)
    : QObject(parent)
    , m_hexInput(hexInput)
{
}

void ColorPickerModel::setHexInput(const QString &text)
{
    m_hexInput = text;
    Q_EMIT changed();
}

void ColorPickerModel::setPaletteIndex(int index)
{
    m_paletteIndex = index;
    Q_EMIT changed();
}

} // namespace velorin::pickers
