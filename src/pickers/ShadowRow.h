#pragma once

#include "ShadowSpec.h"

#include <QWidget>

#include <array>

namespace velorin::pickers {

class IconButtonField;
class NumberField;
class PillToggle;

// One layer of the shadow editor: number fields for x, y, blur and (where
// the property has one) spread, an "inset" switch (where the property takes
// it) and a remove button. Where the property lacks spread or inset, the
// place stays empty at its usual size.
//
// The row edits its own copy of the layer and reports every completed
// change through committed() with the whole layer; it never touches the
// layer's id or colour, and keeps blur at 0 or more. A click elsewhere on
// the row asks for it to be selected.
class ShadowRow : public QWidget
{
    Q_OBJECT

public:
    ShadowRow(const ShadowSpec &shadow, bool supportsSpread, bool supportsInset, QWidget *parent = nullptr);

    const ShadowSpec &shadow() const { return m_shadow; }
    // Shows another state of the same layer (the owner's copy).
    void setShadow(const ShadowSpec &shadow);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);

    NumberField *field(ShadowSpec::Field field) const { return m_fields[static_cast<size_t>(field)]; }
    PillToggle *insetToggle() const { return m_inset; }
    IconButtonField *removeButton() const { return m_remove; }

Q_SIGNALS:
    // A number field committed or stepped, or the inset switch was clicked;
    // shadow is the layer with that change.
    void committed(const velorin::pickers::ShadowSpec &shadow);
    void removeRequested();
    void selectRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void storeField(ShadowSpec::Field field, double value);

    ShadowSpec m_shadow;
    bool m_selected = false;
    std::array<NumberField *, 4> m_fields{}; // owned (children), by ShadowSpec::Field
    PillToggle *m_inset = nullptr;           // owned (child)
    IconButtonField *m_remove = nullptr;     // owned (child)
};

} // namespace velorin::pickers
