/*
 * Scopes nest: writes count again once the thread's outermost one ends.
 */
#include "UnobservedWrites.h"

namespace velorin::model {

UnobservedWrites::UnobservedWrites()
{
    ++m_depth;
}

UnobservedWrites::~UnobservedWrites()
{
    --m_depth;
}

} // namespace velorin::model
