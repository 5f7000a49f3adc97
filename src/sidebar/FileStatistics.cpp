/*
 * Takes a file's ruleset and custom property counts from the model and words them as a short
 * label.
 */
#include "FileStatistics.h"

#include "model/CSSFile.h"

namespace velorin::sidebar {

FileStatistics FileStatistics::of(const model::CSSFile &file)
{
    FileStatistics statistics;
    statistics.rulesets = file.rulesetCountWithoutRawBlocks();
    statistics.variables = file.customPropertyCount();
    return statistics;
}

QString FileStatistics::text() const
{
    QString text =
        QString::number(rulesets) + (rulesets == 1 ? QStringLiteral(" ruleset") : QStringLiteral(" rulesets"));
    // Without variables the label ends after the rulesets, whose count is shown even at zero.
    if (variables >= 1) {
        text += QStringLiteral(" \u00B7 ") + QString::number(variables)
            + (variables == 1 ? QStringLiteral(" var") : QStringLiteral(" vars"));
    }
    return text;
}

} // namespace velorin::sidebar
