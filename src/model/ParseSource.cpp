/*
 * Turns a text into the reference-counted UTF-8 source a reading holds.
 */
#include "ParseSource.h"

#include <optional>
#include <utility>

namespace velorin::model::CSSParser::detail {

SourceText *sourceOf(QStringView text, WideUnitPlaces *wide)
{
    // Tested before encoding, so a text too long is not converted first.
    if (text.isEmpty() || text.size() > MaxSourceUnits)
        return nullptr;
    std::optional<QByteArray> utf8 = exactUtf8(text, wide);
    return utf8 ? SourceText::create(std::move(*utf8)) : nullptr;
}

} // namespace velorin::model::CSSParser::detail
