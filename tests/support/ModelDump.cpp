/*
 * Turns parsed stylesheets into lists of text lines that tests can compare, and builds files from
 * the parser's other ways of reading. The public dump() overloads gather their lists and pass them
 * to shared helpers, which write one line per comment, ruleset and declaration, with each text put
 * through quoted(). Since loadInSections() and loadTokenByToken() also yield a CSSFile, their
 * results can be dumped and compared with those of an ordinary load. dumpReadForm() looks at how
 * the rulesets hold their content rather than at what it says.
 */
#include "ModelDump.h"

#include "model/CSSParser.h"

namespace velorin::test {

using namespace velorin::model;

// Escaping the quote and the backslash as well keeps the result unambiguous: a real line break
// gives \n, while a backslash followed by an n gives \\n.
QString quoted(QStringView text)
{
    QString out = QStringLiteral("\"");
    for (QChar ch : text) {
        switch (ch.unicode()) {
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\t':
            out += QStringLiteral("\\t");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        default:
            // Control characters without a short form become two hex digits, padded with a zero:
            // 0x01 gives \x01 and 0x7f gives \x7f. Characters above that stay as they are.
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                out += QStringLiteral("\\x%1").arg(ch.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += ch;
        }
    }
    return out + u'"';
}

namespace {

QString list(const QStringList &items)
{
    QStringList parts;
    for (const QString &item : items)
        parts.append(quoted(item));
    return u'[' + parts.join(QStringLiteral(", ")) + u']';
}

// Appends to lines rather than returning a list, so that dumpAll() can put the rules between
// header and trailer.
void dumpRulesets(const CSSRulesetList &rulesets, QStringList &lines)
{
    for (const CSSRulesetPtr &ruleset : rulesets) {
        QString line;
        if (ruleset->rawBlock()) {
            line = QStringLiteral("raw ") + quoted(*ruleset->rawBlock());
            // A raw block is expected to carry neither selector nor declarations. The marker makes
            // a comparison fail when one does, as the selector itself is not printed for a raw
            // block.
            if (!ruleset->selector().isEmpty() || !ruleset->properties().isEmpty())
                line += QStringLiteral(" NOT-EMPTY");
        } else {
            line = QStringLiteral("rule ") + quoted(ruleset->selector());
        }
        // Here and for the parent, presence is tested and not length, so a query that is present
        // but empty still shows as media "". The lists below are left out when empty.
        if (ruleset->mediaQuery())
            line += QStringLiteral(" media ") + quoted(*ruleset->mediaQuery());
        if (ruleset->nestedParent())
            line += QStringLiteral(" parent ") + quoted(*ruleset->nestedParent());
        if (!ruleset->enclosingAtRules().isEmpty())
            line += QStringLiteral(" within ") + list(ruleset->enclosingAtRules());
        if (!ruleset->leadingComments().isEmpty())
            line += QStringLiteral(" lead ") + list(ruleset->leadingComments());
        if (!ruleset->footerComments().isEmpty())
            line += QStringLiteral(" foot ") + list(ruleset->footerComments());
        lines.append(line);
        for (const CSSProperty &property : ruleset->properties()) {
            // Kept text prints its value alone, without the name. The two leading spaces set
            // declarations apart from the ruleset line they follow.
            QString decl = property.isKeptText()
                ? QStringLiteral("  kept ") + quoted(property.value)
                : QStringLiteral("  decl ") + quoted(property.name) + u' ' + quoted(property.value);
            if (!property.leadingComments.isEmpty())
                decl += QStringLiteral(" lead ") + list(property.leadingComments);
            if (property.trailingComment)
                decl += QStringLiteral(" trail ") + quoted(*property.trailingComment);
            lines.append(decl);
        }
    }
}

// The order is fixed: header comments, rulesets, trailer comments. One header comment and one rule
// with two declarations give four lines.
QStringList dumpAll(const QStringList &header, const CSSRulesetList &rulesets, const QStringList &trailer)
{
    QStringList lines;
    for (const QString &comment : header)
        lines.append(QStringLiteral("header ") + quoted(comment));
    dumpRulesets(rulesets, lines);
    for (const QString &comment : trailer)
        lines.append(QStringLiteral("trailer ") + quoted(comment));
    return lines;
}

} // namespace

QStringList dump(const CSSParseResult &result)
{
    return dumpAll(result.headerComments, result.rulesets, result.trailerComments);
}

QStringList dump(const CSSFile &file)
{
    return dumpAll(file.headerComments(), file.rulesets(), file.trailerComments());
}

QStringList dump(const CSSRulesetList &rulesets)
{
    QStringList lines;
    dumpRulesets(rulesets, lines);
    return lines;
}

QStringList parseAndDump(const QString &text)
{
    return dump(CSSParser::parseFull(text));
}

QString roundTrip(const QString &text)
{
    return CSSFile::load(QUrl::fromLocalFile(QStringLiteral("/tmp/x.css")), text)->generateCSS();
}

namespace {

// A file of what a reading of text gave, as CSSFile::load() makes one.
std::shared_ptr<CSSFile> fileOf(const QString &text, CSSParseResult read)
{
    // The result is taken by value so that its lists can be moved into the file. The text goes
    // along with read.utf8 as the file's kept text.
    auto file = std::make_shared<CSSFile>(QUrl(), std::move(read.rulesets), KeptText(text, read.utf8));
    file->setHeaderComments(std::move(read.headerComments));
    file->setTrailerComments(std::move(read.trailerComments));
    return file;
}

} // namespace

std::shared_ptr<CSSFile> loadInSections(const QString &text, std::span<const qsizetype> starts)
{
    return fileOf(text, CSSParser::parseFullInSections(text, starts));
}

std::shared_ptr<CSSFile> loadTokenByToken(const QString &text)
{
    return fileOf(text, CSSParser::parseFullTokenByToken(text));
}

QStringList dumpReadForm(const CSSRulesetList &rulesets)
{
    QStringList lines;
    for (const CSSRulesetPtr &ruleset : rulesets) {
        bool ascii = false;
        bool closes = false;
        // Tests the pointer and not the length, so an empty selector with a non-null pointer still
        // counts as read. The two flags start as false and are printed only in the read case.
        const bool selectorRead = ruleset->readSelector(&ascii, &closes).data() != nullptr;
        QString line = selectorRead ? QStringLiteral("selector read") + QLatin1String(ascii ? " ascii" : "")
                + QLatin1String(closes ? " closing" : "")
                                    : QStringLiteral("selector held");
        // A null block means the declarations are held as values, and then only their number is
        // reported. A rule can print "selector read ascii, 2 declarations held", since the two
        // halves are judged separately.
        if (const DeclarationBlock *block = ruleset->readDeclarations()) {
            line += QStringLiteral(", %1 declarations read").arg(block->size());
            line += QLatin1String(block->isAscii() ? " ascii" : "");
            line += QLatin1String(block->closesEverything() ? " closing" : "");
        } else {
            line += QStringLiteral(", %1 declarations held").arg(ruleset->heldProperties().size());
        }
        lines.append(line);
    }
    return lines;
}

} // namespace velorin::test
