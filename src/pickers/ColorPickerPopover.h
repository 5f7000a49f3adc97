#pragma once

#include "ColorLists.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QAbstractButton;
class QLineEdit;

namespace velorin::pickers {

class ColorPaletteGrid;
class ColorPickerModel;
class ColorSwatchView;

// The content of the colour picker's popover, 260 pixels wide: a preview of
// the field's text over a checkerboard, the "Hex / CSS value" field, the
// button that hands over to the colour panel, the palette, and the keywords
// "transparent", "inherit" and "currentColor".
//
// The field edits the model's text as it is typed. Each edit that leaves a
// colour in it (as stylesheet text reads one) reports that text, trimmed of
// spaces and tabs, through onHexLive, so that it can show before it is
// chosen; text that is no colour is not reported while typing. Return
// reports the text (trimmed, and only when something is left) through
// onHexSubmit, colour or not, since keywords and var() references are
// values too. A palette colour or keyword is put into the field and
// reported through onPick. The panel button calls onOpenPanel.
class ColorPickerPopover : public QWidget
{
    Q_OBJECT

public:
    struct Callbacks
    {
        std::function<void(const QString &)> onPick;
        std::function<void(const QString &)> onHexSubmit;
        std::function<void()> onOpenPanel;
        std::function<void(const QString &)> onHexLive;
    };

    // model: the picker's (not owned). autoFocusHex: the field takes the
    // keyboard focus 0.15 s after the popover is shown (the keyboard route).
    ColorPickerPopover(ColorPickerModel *model, bool autoFocusHex, Callbacks callbacks,
                       const QList<ColorList> &lists = ColorLists::all(), QWidget *parent = nullptr);

    QLineEdit *field() const { return m_field; }
    QAbstractButton *panelButton() const { return m_panelButton; }
    ColorPaletteGrid *paletteGrid() const { return m_palette; }
    ColorSwatchView *preview() const { return m_preview; }
    // The keyword buttons, in order; their text is the keyword.
    const QList<QAbstractButton *> &keywordButtons() const { return m_keywords; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void modelChanged();
    void fieldEdited(const QString &text);
    void submit();

    QPointer<ColorPickerModel> m_model; // not owned
    bool m_autoFocusHex;
    bool m_focusScheduled = false;
    Callbacks m_callbacks;
    ColorSwatchView *m_preview = nullptr;     // owned (child)
    QLineEdit *m_field = nullptr;             // owned (child)
    QAbstractButton *m_panelButton = nullptr; // owned (child)
    ColorPaletteGrid *m_palette = nullptr;    // owned (child)
    QList<QAbstractButton *> m_keywords;      // owned (children)
};

} // namespace velorin::pickers
