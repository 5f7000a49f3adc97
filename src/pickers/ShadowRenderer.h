#pragma once

#include "ShadowSpec.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QSize>

// Draws the shadow editor's preview: a sample box or the text "Aa" with the
// layers as drop shadows. Each layer shadows everything drawn before it, the
// earlier shadows included: its colour, offset by its x and y, blurred as a
// Gaussian whose deviation is half its blur. Spread is not drawn, nor inset
// layers in the box. A layer whose colour text is no colour is drawn in
// black at 25 % opacity.
namespace velorin::pickers::ShadowRenderer {

struct Style
{
    QColor boxFill;   // the sample box
    QColor boxBorder; // its 0.5-pixel edge
    QColor textColor; // "Aa"
    QFont textFont;
};

enum class Form { Box, Text };

// The preview of size logical pixels at devicePixelRatio, transparent where
// nothing is drawn. supportsInset: the property takes "inset" (inset layers
// are then left out of the box). Pure; safe on any thread.
QImage render(const QList<ShadowSpec> &shadows, bool supportsInset, Form form, QSize size, qreal devicePixelRatio,
              const Style &style);

// The colour a layer is drawn in.
QColor layerColor(const ShadowSpec &shadow);

} // namespace velorin::pickers::ShadowRenderer
