#pragma once

#include "EditResult.h"
#include "model/ItemId.h"

#include <QString>
#include <QList>
#include <QStringList>

namespace velorin::canvas {

// The variable commands the canvas's own views and requests reach through
// CanvasController: "Add Variable" and its sheet, which live with the other
// variable edits in a library above the canvas. CanvasState holds the
// sheet's fields; an implementation writes them through the controller.
// A ruleset the new-variable sheet offers: its selector as written, its
// media condition (empty when it has none), and which ruleset it is, for the
// one picked among several with the same selector.
struct RulesetChoice
{
    QString selector;
    QString mediaQuery;
    model::RulesetId id;
};

class VariableCommands
{
public:
    virtual ~VariableCommands() = default;

    virtual bool hasVariables() const = 0;
    virtual void openNewVariableSheet() = 0;
    // Every ruleset of the file, in document order, repeats included.
    virtual QList<RulesetChoice> newVariableRulesets() const = 0;
    virtual EditResult commitNewVariableSheet() = 0;
    virtual void cancelNewVariableSheet() = 0;
    virtual EditResult addVariable(const QString &name, const QString &value) = 0;
};

} // namespace velorin::canvas
