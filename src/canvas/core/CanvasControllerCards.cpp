/*
 * Turns clicks, keyboard moves and drags on cards into changes of selection, focus and ruleset
 * order. A click first finds its card in the list shown, then takes the Shift, Ctrl or plain path.
 * A drag spans many calls: dragCard() claims it and keeps the reached gap in dropTargetIndex,
 * endCardDrag() turns that gap into a move, and cancelCardDrag() clears up after both a drop and
 * an abandoned drag. dropPlace() lets these steps share the places already worked out.
 */
#include "CanvasController.h"

#include "RulesetEdits.h"

#include "look/DropSlot.h"
#include "workspace/Workspace.h"

#include <algorithm>
#include <cmath>

namespace velorin::canvas {

using model::CSSFilePtr;
using model::CSSRulesetList;
using model::CSSRulesetPtr;

// Clicks and drags on cards

namespace {

// How close a second plain click on a card follows the first to rename it.
constexpr auto renameClickInterval = std::chrono::milliseconds(350);

// A card missing from the list gives -1, so callers test the sign before indexing.
qsizetype positionIn(const CSSRulesetList &shown, const model::RulesetId &id)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i]->id() == id)
            return i;
    }
    return -1;
}

} // namespace

void CanvasController::clickCard(const model::RulesetId &id, const CSSRulesetList &shown,
                                 Qt::KeyboardModifiers modifiers, std::chrono::steady_clock::time_point now)
{
    const qsizetype position = positionIn(shown, id);
    if (position < 0 || !file())
        return;
    const CSSRulesetPtr clicked = shown[position];

    if (modifiers.testFlag(Qt::ShiftModifier)) {
        // With the focus at position 4, a click at 2 selects 2, 3 and 4, replacing the earlier
        // selection. Without an anchor the click falls through, so Ctrl still counts if it is held
        // too.
        const qsizetype anchor = focusedId() ? positionIn(shown, *focusedId()) : -1;
        if (anchor >= 0) {
            QSet<model::RulesetId> range;
            for (qsizetype i = std::min(anchor, position); i <= std::max(anchor, position); ++i)
                range.insert(shown[i]->id());
            m_workspace->setSelectedRulesetIds(std::move(range));
            return;
        }
    }
    if (modifiers.testFlag(Qt::ControlModifier)) {
        if (m_workspace->selectedRulesetIds().contains(id)) {
            m_workspace->modifySelectedRulesetIds([&id](QSet<model::RulesetId> &ids) { ids.remove(id); });
            // Only removing the focused card moves the focus. The search walks the shown list
            // because the id set has no order; next stays null when no selected card is shown.
            if (focusedId() == id) {
                CSSRulesetPtr next;
                for (const CSSRulesetPtr &card : shown) {
                    if (m_workspace->selectedRulesetIds().contains(card->id())) {
                        next = card;
                        break;
                    }
                }
                focus(next);
            }
        } else {
            m_workspace->modifySelectedRulesetIds([&id](QSet<model::RulesetId> &ids) { ids.insert(id); });
            focus(clicked);
        }
        return;
    }

    // The edit opens before the focus moves, so that the focus change finds
    // it on this card and commits nothing.
    if (m_state.lastTapTime && now - *m_state.lastTapTime < renameClickInterval && m_state.lastTapRulesetId == id)
        beginRenameRuleset(id);
    m_workspace->setSelectedRulesetIds({id});
    focus(clicked);
    // Every plain click becomes the reference for the next one: clicks at 0, 300 and 600 ms make
    // two pairs, while 0 and 350 ms make none, as the comparison is strict.
    modifyState([&](CanvasState &state) {
        state.lastTapTime = now;
        state.lastTapRulesetId = id;
        state.searchFocused = false;
    });
}

void CanvasController::selectCard(const model::RulesetId &id)
{
    const CSSRulesetPtr target = ruleset(id);
    if (!target || !file())
        return;
    m_workspace->setSelectedRulesetIds({id});
    focus(target);
}

void CanvasController::renameFromCardMenu(const model::RulesetId &id)
{
    const CSSRulesetPtr target = ruleset(id);
    if (!target)
        return;
    beginRenameRuleset(id);
    focus(target);
}

QSet<model::RulesetId> CanvasController::draggedIds(const model::RulesetId &id) const
{
    const QSet<model::RulesetId> &selected = m_workspace->selectedRulesetIds();
    // With A and B selected, dragging C moves C alone.
    return selected.size() > 1 && selected.contains(id) ? selected : QSet<model::RulesetId>{id};
}

std::optional<DropPlace> CanvasController::dropPlace(const model::RulesetId &id, const DisplayOrder &shown,
                                                     qsizetype slot)
{
    // The key is the slot alone, so entries hold only for one drag over an unchanged list; that is
    // why a new claim and the end of a drag clear them. A gap that cannot be reached is remembered
    // too, as an empty place.
    const auto known = m_dropPlaces.constFind(slot);
    if (known != m_dropPlaces.cend())
        return *known;
    const CSSFilePtr file = this->file();
    std::optional<DropPlace> place;
    if (file)
        place = placeForDrop(file->rulesets(), shown, draggedIds(id), slot);
    m_dropPlaces.insert(slot, place);
    return place;
}

void CanvasController::dragCard(const model::RulesetId &id, const DisplayOrder &shown, double dy, double pitch)
{
    if (!m_state.searchText.isEmpty())
        return;
    const bool claims = !m_state.draggingRulesetId;
    if (!claims && m_state.draggingRulesetId != id)
        return;
    if (claims)
        m_dropPlaces.clear();
    // If the card is not in the list, the gap reached earlier is kept.
    const qsizetype position = positionIn(shown.list, id);
    std::optional<qsizetype> slot = m_state.dropTargetIndex;
    if (position >= 0) {
        // The gap nearest to where the pointer points that the drop can
        // reach; the card's own gap always can (nothing moves).
        const qsizetype count = shown.list.size();
        const double target = look::dropTarget(position, dy, pitch, count);
        slot = position;
        qsizetype below = qsizetype(std::floor(target));
        qsizetype above = below + 1;
        // Walks outwards from the target, nearest gap first, until one is reachable or the card's
        // own gap comes up. For target 2.3 and count 5 the order is 2, 3, 1, 4, 0, 5.
        while (below >= 0 || above <= count) {
            // Ties go to the gap further down, as rounding halves away
            // from zero does.
            const bool takeAbove = above <= count && (below < 0 || double(above) - target <= target - double(below));
            const qsizetype candidate = takeAbove ? above++ : below--;
            if (candidate == position)
                break;
            if (dropPlace(id, shown, candidate)) {
                slot = candidate;
                break;
            }
        }
    }
    // Pointer moves within the same gap announce nothing; the first move is always written, since
    // it records the claim.
    if (!claims && slot == m_state.dropTargetIndex)
        return;
    modifyState([&](CanvasState &state) {
        state.draggingRulesetId = id;
        state.dropTargetIndex = slot;
    });
}

void CanvasController::endCardDrag(const model::RulesetId &id, const DisplayOrder &shown)
{
    if (const std::optional<qsizetype> slot = m_state.dropTargetIndex; slot && m_state.draggingRulesetId == id) {
        const std::optional<DropPlace> place = dropPlace(id, shown, *slot);
        if (const CSSFilePtr file = this->file(); file && place && place->changes) {
            // One dragged card can bring others along, so the block move is chosen by the ids in
            // the place, but the step's name by what was dragged.
            if (place->ids.size() > 1)
                RulesetEdits(file, m_undoManager)
                    .moveRulesets(place->ids, place->before,
                                  draggedIds(id).size() == 1 ? RulesetEdits::MoveName::Ruleset
                                                             : RulesetEdits::MoveName::Rulesets);
            else
                moveRuleset(id, place->before);
        }
    }
    cancelCardDrag();
}

void CanvasController::cancelCardDrag()
{
    m_dropPlaces.clear();
    // The check avoids a stateChanged() when no drag was under way.
    if (m_state.draggingRulesetId || m_state.dropTargetIndex) {
        modifyState([](CanvasState &state) {
            state.draggingRulesetId.reset();
            state.dropTargetIndex.reset();
        });
    }
}

} // namespace velorin::canvas
