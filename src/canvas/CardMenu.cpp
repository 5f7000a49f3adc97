/*
 * Builds the menu from the ruleset as it stands when the menu opens, then shows it without waiting
 * for a choice. The handlers capture the controller and a copy of the id rather than the ruleset,
 * so a choice made later does not act on the object read here.
 */
#include "CardMenu.h"

#include "CanvasController.h"
#include "CardColumnView.h"

#include <QMenu>

namespace velorin::canvas {

void popupCardMenu(CanvasController *controller, const model::RulesetId &id, QWidget *parent,
                   const QPoint &globalPosition, bool fromKeyboard)
{
    const model::CSSRulesetPtr ruleset = controller->ruleset(id);
    if (!ruleset)
        return;
    auto *menu = new QMenu(parent);
    menu->setObjectName(u"cardMenu"_qs);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The texts keep the column's translation context.
    menu->addAction(CardColumnView::tr("Rename"), parent, [controller, id] { controller->renameFromCardMenu(id); });
    menu->addAction(CardColumnView::tr("Duplicate"), parent, [controller, id] { controller->duplicateRuleset(id); });
    menu->addSeparator();
    const std::optional<QString> &media = ruleset->mediaQuery();
    // A media query that is present but empty counts as none, so its card is offered Wrap and not
    // Edit and Remove.
    if (media && !media->isEmpty()) {
        menu->addAction(CardColumnView::tr("Edit Media Query\u2026"), parent,
                        [controller, id] { controller->promptMediaQuery(id); });
        menu->addAction(CardColumnView::tr("Remove Media Query"), parent,
                        [controller, id] { controller->removeMediaQuery(id); });
    } else {
        menu->addAction(CardColumnView::tr("Wrap in Media Query\u2026"), parent,
                        [controller, id] { controller->promptMediaQuery(id); });
    }
    menu->addSeparator();
    menu->addAction(CardColumnView::tr("Delete"), parent, [controller, id] { controller->deleteRuleset(id); });
    menu->popup(globalPosition);
    // Rename is added in every case, so there is a first action to take.
    if (fromKeyboard)
        menu->setActiveAction(menu->actions().constFirst());
}

} // namespace velorin::canvas
