#pragma once

#include "model/CSSFile.h"
#include "model/CSSParseResult.h"

#include <QStringList>

#include <memory>
#include <span>

namespace velorin::test {

// A parsed stylesheet as short readable lines, for comparing expected trees
// in table tests (QCOMPARE on two lists names the first line that differs).
// Texts are quoted as quoted() does:
//   header "/* a */"
//   rule ".a" media "(x)" parent ".p" within ["@supports (y)"] lead ["/* c */"] foot ["/* f */"]
//     decl "color" "red" lead ["/* d */"] trail "/* t */"
//     kept "@apply x" lead ["/* k */"]
//   raw "@import x;" lead ["/* c */"]
//   trailer "/* z */"
QStringList dump(const model::CSSParseResult &result);
QStringList dump(const model::CSSFile &file);
QStringList dump(const model::CSSRulesetList &rulesets);

// text in double quotes, with line breaks, tabs, quotes, backslashes and
// other control characters escaped, as dump() writes it.
QString quoted(QStringView text);

// Parses text and dumps it.
QStringList parseAndDump(const QString &text);

// Parses text into a file and writes it back.
QString roundTrip(const QString &text);

// A file of what CSSParser::parseFullInSections() reads from text, made as
// CSSFile::load() makes one of what CSSParser::parseFull() reads.
std::shared_ptr<model::CSSFile> loadInSections(const QString &text, std::span<const qsizetype> starts);
// The same for CSSParser::parseFullTokenByToken().
std::shared_ptr<model::CSSFile> loadTokenByToken(const QString &text);
// How each ruleset holds what it read, one line each: its selector as read
// (and what the rule knows of it) or held, its declarations as a block read
// (and what the block knows of them) or as values.
QStringList dumpReadForm(const model::CSSRulesetList &rulesets);

} // namespace velorin::test
