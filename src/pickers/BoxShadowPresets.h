#pragma once

#include "ShadowSpec.h"

#include <QList>
#include <QString>

// The ready-made layer lists of the box-shadow editor, all in pixels. Each
// list is built once, on first use (safe against concurrent first use), and
// keeps its ids; the editor inserts copies under new ids.
namespace velorin::pickers::BoxShadowPresets {

const QList<ShadowSpec> &empty();
const QList<ShadowSpec> &low();
const QList<ShadowSpec> &soft();
const QList<ShadowSpec> &medium();
const QList<ShadowSpec> &high();
const QList<ShadowSpec> &floating();
const QList<ShadowSpec> &hard();
const QList<ShadowSpec> &inset();

} // namespace velorin::pickers::BoxShadowPresets
