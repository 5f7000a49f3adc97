/*
 * Measures the columns of the declaration rows and builds the field and tool strip they share.
 * Every width comes from the same monospace font that makeRowField() sets on the fields, so
 * measured and drawn text agree. Names are measured first with nameTextWidth(), the widest result
 * goes through sharedNameColumnWidth(), and nameColumnWidth() then fits the wanted column into the
 * room a row has.
 */
#include "RowTools.h"

#include "AutocompleteField.h"
#include "GlyphButton.h"
#include "PanelLook.h"
#include "look/Fonts.h"
#include "look/ShownText.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>

#include <algorithm>
#include <cmath>

namespace velorin::properties {

namespace {

// What a field's frame and caret take beside its text.
constexpr int fieldTextMargin = 12;

} // namespace

int sharedNameColumnWidth(int widestName)
{
    const QFontMetricsF metrics(velorin::look::monospaceFont());
    const int widest = int(std::ceil(metrics.horizontalAdvance(QString(rowNameMaximumCharacters, u'm'))));
    const int narrowest = int(std::ceil(metrics.horizontalAdvance(QString(rowNameMinimumCharacters, u'm'))));
    // The inset is added after clamping, so the limits apply to the text alone. With characters 8
    // pixels wide, a widestName of 300 is held to 192 and gives 204, and one of 10 is raised to 40
    // and gives 52.
    return rowNameInset + std::clamp(widestName, narrowest, std::max(narrowest, widest));
}

int nameColumnWidth(int room, int wanted)
{
    const QFontMetricsF metrics(velorin::look::monospaceFont());
    const int valueLeast = int(std::ceil(metrics.horizontalAdvance(QString(rowValueMinimumCharacters, u'm'))));
    // Taking the minimum with wanted keeps the lower bound of the clamp from passing the upper,
    // which std::clamp requires; a short name simply gets what it wants.
    const int narrowest = std::min(
        wanted, rowNameInset + int(std::ceil(metrics.horizontalAdvance(QString(rowNameMinimumCharacters, u'm')))));
    // With 8-pixel characters and wanted 150, a room of 300 gives 150, 150 gives 102 (48 stay for
    // the value), and 60 gives the floor of 52.
    return std::clamp(room - valueLeast, narrowest, wanted);
}

int nameTextWidth(QStringView name)
{
    return valueTextWidth(name, true);
}

int valueTextWidth(QStringView value, bool inField)
{
    // More than the shown part is never seen, so it makes the value no wider.
    const QString shown = velorin::look::shownLine(value);
    // A text 57.6 pixels wide gives 59, or 71 in a field.
    return int(std::ceil(QFontMetricsF(velorin::look::monospaceFont()).horizontalAdvance(shown))) + 1
        + (inField ? fieldTextMargin : 0);
}

AutocompleteField *makeRowField(const QString &placeholder, const QString &name, QWidget *parent)
{
    auto *field = new AutocompleteField(parent);
    field->setFrame(false);
    field->setPlaceholderText(placeholder);
    field->setAccessibleName(name);
    field->setFont(velorin::look::monospaceFont());
    // Turns off the focus ring that macOS would draw around the frameless field.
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
    // Holds the editor button's position, so that one put in later still stands before the buttons
    // add() appends.
    tools.editorButtonPlace = new QHBoxLayout;
    tools.editorButtonPlace->setContentsMargins(0, 0, 0, 0);
    tools.editorButtonPlace->setSpacing(10);
    tools.layout->addLayout(tools.editorButtonPlace);
    return tools;
}

// The button is a child of row, which owns it; the order of calls is the order in the strip.
GlyphButton *RowTools::add(QWidget *row, PanelLook::Glyph glyph, qreal weight, const QString &name) const
{
    auto *button = new GlyphButton(glyph, 10, row);
    button->setGlyphWeight(weight);
    button->setAccessibleName(name);
    layout->addWidget(button);
    return button;
}

} // namespace velorin::properties
