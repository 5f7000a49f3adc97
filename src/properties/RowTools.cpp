#include "RowTools.h"

#include "AutocompleteField.h"
#include "GlyphButton.h"
#include "PanelLook.h"

#include <QCoreApplication>
#include <QHBoxLayout>

namespace velorin::properties {

AutocompleteField *makeRowField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new AutocompleteField(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    field->setFont(PanelLook::monospaceFont());
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    return field;
}

RowTools makeRowTools(QWidget *row)
{
    RowTools tools;
    tools.layout = new QHBoxLayout;
    tools.layout->setContentsMargins(10, 0, 10, 0);
    tools.layout->setSpacing(10);
    tools.variableButton = new GlyphButton(PanelLook::Glyph::CurlyBraces, 10, row);
    tools.variableButton->setGlyphWeight(1.1);
    tools.variableButton->setAccessibleName(QCoreApplication::translate("RowTools", "Pick Variable"));
    tools.layout->addWidget(tools.variableButton);
    tools.editorButtonPlace = new QHBoxLayout;
    tools.editorButtonPlace->setContentsMargins(0, 0, 0, 0);
    tools.editorButtonPlace->setSpacing(10);
    tools.layout->addLayout(tools.editorButtonPlace);
    return tools;
}

GlyphButton *RowTools::add(QWidget *row, PanelLook::Glyph glyph, qreal weight, const QString &name) const
{
    auto *button = new GlyphButton(glyph, 10, row);
    button->setGlyphWeight(weight);
    button->setAccessibleName(name);
    layout->addWidget(button);
    return button;
}

} // namespace velorin::properties
