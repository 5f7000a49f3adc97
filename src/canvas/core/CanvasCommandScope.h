#pragma once

#include "CanvasController.h"

#include <utility>

namespace velorin::canvas {

// Holds off repairSelection() while a command changes the file and sets the
// selection itself, and runs it once when the outermost command ends, if the
// file changed meanwhile.
class CanvasController::CommandScope
{
public:
    explicit CommandScope(CanvasController *controller)
        : m_controller(controller)
    {
        ++m_controller->m_commandDepth;
    }
    ~CommandScope()
    {
        if (--m_controller->m_commandDepth == 0 && std::exchange(m_controller->m_fileChangedInCommand, false))
            m_controller->repairSelection();
    }
    CommandScope(const CommandScope &) = delete;
    CommandScope &operator=(const CommandScope &) = delete;

private:
    CanvasController *m_controller;
};

} // namespace velorin::canvas
