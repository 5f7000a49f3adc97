#include "CSSFile.h"

#include "CSSParser.h"
#include "platform/Uuid.h"

namespace velorin::model {

CSSFile::CSSFile(QUrl url, CSSRulesetList rulesets, QString originalContent)
    : m_id(platform::createUuid())
    , m_url(std::move(url))
    , m_rulesets(std::move(rulesets))
    , m_originalContent(std::move(originalContent))
{
}

std::shared_ptr<CSSFile> CSSFile::load(const QUrl &url, const QString &content)
{
    CSSParseResult parsed = CSSParser::parseFull(content);
    auto file = std::make_shared<CSSFile>(url, std::move(parsed.rulesets), content);
    file->m_headerComments = std::move(parsed.headerComments);
    file->m_trailerComments = std::move(parsed.trailerComments);
    return file;
}

QString CSSFile::name() const
{
    return m_url.fileName();
}

void CSSFile::setRulesets(CSSRulesetList rulesets)
{
    m_rulesets = std::move(rulesets);
    Q_EMIT changed();
}

} // namespace velorin::model
