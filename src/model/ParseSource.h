#pragma once

// The UTF-8 copy of the text that a reading's declarations point into (see
// DeclarationBlock), and the reading's one reference to it.

#include "DeclarationBlock.h"
#include "KeptText.h"
#include "SourceText.h"

#include <QStringView>

#include <memory>

namespace velorin::model::CSSParser::detail {

// Three bytes a unit at most: every place in a text of this size then fits
// a block's fields.
constexpr qsizetype MaxSourceUnits = qsizetype(DeclarationBlock::MaxSourceSize / 3);

// text as UTF-8 for declarations to point into, when offsets of 32 bits
// reach all of it and UTF-8 holds it exactly; null otherwise. The caller
// holds the one reference.
SourceText *sourceOf(QStringView text, WideUnitPlaces *wide = nullptr);

// The reading's reference to its source: let go once the reading is over,
// with the references its blocks did not take.
struct SourceTextRelease
{
    void operator()(SourceText *source) const
    {
        if (source) {
            source->releaseReserve();
            source->deref();
        }
    }
};

using SourceTextPtr = std::unique_ptr<SourceText, SourceTextRelease>;

} // namespace velorin::model::CSSParser::detail
