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
// the row's leading edge, and the width of the name in it before the list
// has measured its names.
constexpr int rowNameInset = 12;
constexpr int rowNameWidth = 130;
// The widest a name column grows, in characters of the rows' font: longer
// names are cut.
constexpr int rowNameMaximumCharacters = 24;
// Where a row is narrow, the value yields to the name down to this many
// characters, and only then the name, down to this many of its own.
constexpr int rowValueMinimumCharacters = 6;
constexpr int rowNameMinimumCharacters = 5;

// The name column the rows of one list share, inset included, where the
// widest of its names wants widestName (as nameTextWidth() gives it): that
// name whole, in a field as well as in a label, up to
// rowNameMaximumCharacters characters.
int sharedNameColumnWidth(int widestName);
// The width of a row's name column, inset included, where the name column
// and the value share room (pixels) and the name column wants wanted: the
// name keeps its column before the value does, so the value yields down to
// its first few characters, and only then is the name cut, down to its
// first few.
int nameColumnWidth(int room, int wanted);
// The width a name's text takes in a row's name field, its margins and caret
// included, so that a name measured so is whole in the field and in the
// label.
int nameTextWidth(QStringView name);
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
