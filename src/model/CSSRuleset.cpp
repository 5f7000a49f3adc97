#include "CSSRuleset.h"

namespace velorin::model {

CSSRuleset::CSSRuleset(QString selector, QList<CSSProperty> properties)
    : m_id(ItemId::create())
    , m_selector(std::move(selector))
    , m_properties(std::move(properties))
{
}

void CSSRuleset::setSelector(QString selector)
{
    m_selector = std::move(selector);
    advanceModelRevision();
    Q_EMIT changed();
}

void CSSRuleset::setProperties(QList<CSSProperty> properties)
{
    m_properties = std::move(properties);
    advanceModelRevision();
    Q_EMIT changed();
}

void CSSRuleset::setMediaQuery(std::optional<QString> mediaQuery)
{
    m_mediaQuery = std::move(mediaQuery);
    advanceModelRevision();
    Q_EMIT changed();
}

void CSSRuleset::setNestedParent(std::optional<QString> nestedParent)
{
    m_nestedParent = std::move(nestedParent);
    advanceModelRevision();
    Q_EMIT changed();
}

} // namespace velorin::model
