#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

class QPoint;
class QWidget;

namespace velorin::canvas {

class CanvasController;

// Pops up the menu of the card of ruleset id at globalPosition: rename,
// duplicate, wrap in or edit and remove a media query, delete. Every item
// acts on that card alone, found again by its id when chosen. Nothing
// shows when the ruleset is gone. The menu deletes itself on close; parent
// (not owned) owns it until then and ends its items with it. controller:
// not owned, must outlive parent. Opened from the keyboard, the menu starts
// on its first item, as a menu of the menu bar does, so that a screen
// reader names where the keyboard is from the start.
void popupCardMenu(CanvasController *controller, const model::RulesetId &id, QWidget *parent,
                   const QPoint &globalPosition, bool fromKeyboard = false);

} // namespace velorin::canvas
