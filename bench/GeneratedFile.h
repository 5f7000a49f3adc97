#pragma once

#include "StylesheetGenerator.h"

#include "model/CSSFile.h"

#include <QUrl>

#include <memory>

namespace velorin::bench {

// A loaded file of exactly rulesetCount rulesets of generated stylesheet
// text (the first ones of a text made large enough), at a path that is
// never written.
inline std::shared_ptr<model::CSSFile> generatedFileOfRulesets(qsizetype rulesetCount)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/bench/site.css"));
    qsizetype bytes = 1024 * 1024;
    for (;;) {
        const auto file = model::CSSFile::load(url, generateStylesheet(bytes));
        if (file->rulesets().size() >= rulesetCount) {
            file->setRulesets(file->rulesets().first(rulesetCount));
            return file;
        }
        bytes *= 2;
    }
}

} // namespace velorin::bench
