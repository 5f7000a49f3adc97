#pragma once

#include <QString>

namespace velorin::model {
class CSSFile;
}

namespace velorin::sidebar {

// The counts a file row shows under the name.
struct FileStatistics
{
    // Rulesets without a raw block: raw at-rules (@font-face, @keyframes,
    // ...) are not counted; rules inside @media blocks and nested rules
    // count once each.
    int rulesets = 0;
    // Declarations whose name starts with "--" as written, over every
    // ruleset: a custom property declared twice counts twice.
    int variables = 0;

    // Walks every ruleset and declaration of file.
    static FileStatistics of(const model::CSSFile &file);

    // "0 rulesets", "1 ruleset", "3 rulesets · 1 var", "12 rulesets · 4 vars".
    QString text() const;

    friend bool operator==(const FileStatistics &, const FileStatistics &) = default;
};

} // namespace velorin::sidebar
