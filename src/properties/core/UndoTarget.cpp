/*
 * Ties undo steps to one CSS file, which is held weakly for writes and membership checks, while
 * its bare address is the key under which the steps are registered.
 */
#include "UndoTarget.h"

#include "PropertyUndoSteps.h"

#include "platform/UndoManager.h"

namespace velorin::properties {

UndoTarget::UndoTarget(platform::UndoManager *manager, const model::CSSFilePtr &file)
    : m_manager(manager)
    , m_file(file)
    , m_key(file.get())
{
}

void UndoTarget::markChanged() const
{
    if (const model::CSSFilePtr file = m_file.lock())
        file->markChanged();
}

bool UndoTarget::holds(const model::CSSRulesetPtr &ruleset) const
{
    const model::CSSFilePtr file = m_file.lock();
    return file && ruleset && file->rulesets().contains(ruleset);
}

void UndoTarget::registerStep(std::function<void()> step, PropertyAction action) const
{
    if (!canRegister())
        return;
    m_manager->registerUndo(m_key, std::move(step));
    // Named after registering, so that the name goes to this step's entry.
    m_manager->setActionName(actionName(action));
}

} // namespace velorin::properties
