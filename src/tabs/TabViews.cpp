/*
 * Defines the destructor of CodeTabView out of line, as the default.
 */
#include "TabViews.h"

namespace velorin::tabs {

CodeTabView::~CodeTabView() = default;

} // namespace velorin::tabs
