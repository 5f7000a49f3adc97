/*
 * Gives list() an empty list to refer to when m_comments is null.
 */
#include "CSSLeadingComments.h"

namespace velorin::model {

const QStringList &CSSLeadingComments::noComments()
{
    // Static, so the reference returned outlives the call.
    static const QStringList none;
    return none;
}

} // namespace velorin::model
