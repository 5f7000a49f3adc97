#pragma once

#include "model/CSSFile.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace velorin::platform {
class UndoManager;
}

namespace velorin::properties {

// The step names of the Edit menu (see PropertyUndoSteps.h).
enum class PropertyAction;

// Where the panel registers a step: the window's undo manager, with the
// edited file as the step's target. A step holds the file and every ruleset
// weakly and finds declarations again by id; it marks the file changed after
// it wrote something. Without a manager nothing is registered.
class UndoTarget
{
public:
    UndoTarget(platform::UndoManager *manager, const model::CSSFilePtr &file);

    bool canRegister() const { return m_manager && m_key; }
    void markChanged() const;
    // Whether ruleset still is one of the file's rulesets; false when the
    // file is gone or the ruleset was taken out (say by the code tab).
    bool holds(const model::CSSRulesetPtr &ruleset) const;

    // Registers step and names its entry.
    void registerStep(std::function<void()> step, PropertyAction action) const;

private:
    QPointer<platform::UndoManager> m_manager; // not owned
    std::weak_ptr<model::CSSFile> m_file;
    const void *m_key = nullptr; // the file's identity on the manager
};

} // namespace velorin::properties
