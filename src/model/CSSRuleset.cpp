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

const CSSRuleset::Rare &CSSRuleset::noRare()
{
    static const Rare none;
    return none;
}

CSSRuleset::Rare &CSSRuleset::writableRare() const
{
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

namespace {

bool isEmptyValue(const QStringList &value)
{
    return value.isEmpty();
}

bool isEmptyValue(const std::optional<QString> &value)
{
    return !value.has_value();
}

// Writes one field of a ruleset's rare record; writing an empty value where
// there is no record yet leaves it unmade.
template<typename Record, typename Value>
void storeRare(std::unique_ptr<Record> &record, Value Record::*field, Value value)
{
    if (!record) {
        if (isEmptyValue(value))
            return;
        record = std::make_unique<Record>();
    }
    (*record).*field = std::move(value);
}

} // namespace

void CSSRuleset::setMediaQuery(std::optional<QString> mediaQuery)
{
    storeRare(m_rare, &Rare::mediaQuery, std::move(mediaQuery));
    advanceModelRevision();
    Q_EMIT changed();
}

void CSSRuleset::setNestedParent(std::optional<QString> nestedParent)
{
    storeRare(m_rare, &Rare::nestedParent, std::move(nestedParent));
    advanceModelRevision();
    Q_EMIT changed();
}

void CSSRuleset::setEnclosingAtRules(QStringList preludes)
{
    storeRare(m_rare, &Rare::enclosingAtRules, std::move(preludes));
    advanceModelRevision();
}

void CSSRuleset::setLeadingComments(QStringList comments)
{
    storeRare(m_rare, &Rare::leadingComments, std::move(comments));
    advanceModelRevision();
}

void CSSRuleset::setFooterComments(QStringList comments)
{
    storeRare(m_rare, &Rare::footerComments, std::move(comments));
    advanceModelRevision();
}

void CSSRuleset::setRawBlock(std::optional<QString> rawBlock)
{
    storeRare(m_rare, &Rare::rawBlock, std::move(rawBlock));
    advanceModelRevision();
}


} // namespace velorin::model
