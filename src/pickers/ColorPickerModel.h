#pragma once

#include <QObject>
#include <QString>

namespace velorin::pickers {

// What one colour picker keeps between its popovers: the text of the
// popover's hex / CSS field, typed or not, and the colour list its palette
// shows. Owned by the picker, shared with the popover and palette it opens.
// changed() follows every write, after the value is stored, also when the
// value is equal.
class ColorPickerModel : public QObject
{
    Q_OBJECT

public:
    explicit ColorPickerModel(const QString &hexInput, QObject *parent = nullptr);

    const QString &hexInput() const { return m_hexInput; }
    void setHexInput(const QString &text);

    // The index of the colour list shown; 0 at first.
    int paletteIndex() const { return m_paletteIndex; }
    void setPaletteIndex(int index);

Q_SIGNALS:
    void changed();

private:
    QString m_hexInput;
    int m_paletteIndex = 0;
};

} // namespace velorin::pickers
