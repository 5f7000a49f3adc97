#pragma once

#include "model/CSSRuleset.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

// Reading a declaration value as a reference to one of the file's custom
// properties, and choosing which custom properties a declaration is offered.
namespace velorin::properties {

// One custom property offered by the variable picker: its name with the
// leading "--" and its value as written.
struct VariableChoice
{
    QString name;
    QString value;

    friend bool operator==(const VariableChoice &, const VariableChoice &) = default;
};

// The name (with its "--", letter case kept) of the variable that value
// refers to when the whole value, trimmed of spaces, is one var()
// reference: "var(--accent, #fff)" gives "--accent", "1px solid
// var(--line)" and "var( --a)" give nothing.
std::optional<QString> activeVariableName(QStringView value);

// What "Use raw value" puts in place of the reference that value is: the
// variable's own value when variables defines it, else the reference's
// fallback ("var(--a, red)" gives "red"); nothing when there is neither, so
// that a declaration is never emptied.
std::optional<QString> rawValueForReference(QStringView value, const model::CSSVariables &variables);

// The variables a declaration named propertyName is offered, ordered by name
// code point by code point (letter case counts, the locale does not): all of
// them, or for a colour property only those whose value is colour text as
// written (a value that refers to another variable is left out).
QList<VariableChoice> compatibleVariables(QStringView propertyName, const model::CSSVariables &variables);
// Whether compatibleVariables() would offer any, without sorting.
bool hasCompatibleVariables(QStringView propertyName, const model::CSSVariables &variables);

} // namespace velorin::properties
