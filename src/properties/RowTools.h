#pragma once

#include "PanelLook.h"

#include <QString>
#include <QStringView>

class QHBoxLayout;
class QWidget;

namespace velorin::properties {

class AutocompleteField;
class GlyphButton;

// The name column of the declaration rows and of the add row: its inset from
// the row's leading edge and the width of the name in it.
constexpr int rowNameInset = 12;
constexpr int rowNameWidth = 130;
// Where a row is narrow, the name column yields to the value down to this
// many characters of the name.
constexpr int rowNameMinimumCharacters = 5;

// The width of a row's name column, inset included, where the name column
// and the value share room (pixels) and the value wants valueWidth: the
// value keeps its width before the name does, so the name yields down to
// its first few characters, and only then is the value cut.
int nameColumnWidth(int room, int valueWidth);
// The width a value's text wants in the rows' font (rounded up, as a label
// cuts a text whose fractional width exceeds it); inField adds what a field
// takes beside its text (its margins and the caret). Only as much of the
// value as a line shows is measured.
int valueTextWidth(QStringView value, bool inField);

// A field as the rows show it: no frame, no background of its own, in the
// row's font, named for assistive technology.
AutocompleteField *makeRowField(const QString &placeholder, const QString &name, QWidget *parent);

// The tool strip at the end of a declaration row, as the rows of the panel
// and the row that adds a declaration share it: "Pick Variable", then the
// place of the flexbox or box-shadow editor's button when the name has one.
// The row adds its own buttons after them.
struct RowTools
{
    QHBoxLayout *layout = nullptr; // for the row's layout to take
    GlyphButton *variableButton = nullptr;
    QHBoxLayout *editorButtonPlace = nullptr;

    // Adds one of the row's own buttons at the end, named for assistive
    // technology by what it does.
    GlyphButton *add(QWidget *row, PanelLook::Glyph glyph, qreal weight, const QString &name) const;
};

RowTools makeRowTools(QWidget *row);

} // namespace velorin::properties
