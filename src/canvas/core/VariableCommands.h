#pragma once

#include "EditResult.h"

#include <QString>
#include <QStringList>

namespace velorin::canvas {

// The variable commands the canvas's own views and requests reach through
// CanvasController: "Add Variable" and its sheet, which live with the other
// variable edits in a library above the canvas. CanvasState holds the
// sheet's fields; an implementation writes them through the controller.
class VariableCommands
{
public:
    virtual ~VariableCommands() = default;

    virtual bool hasVariables() const = 0;
    virtual void openNewVariableSheet() = 0;
    virtual QStringList newVariableRulesetSelectors() const = 0;
    virtual EditResult commitNewVariableSheet() = 0;
    virtual void cancelNewVariableSheet() = 0;
    virtual EditResult addVariable(const QString &name, const QString &value) = 0;
};

} // namespace velorin::canvas
