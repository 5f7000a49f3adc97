#include "CSSRuleset.h"

#include "CSSRulesetNotifier.h"

namespace velorin::model {

CSSRuleset::CSSRuleset(QString selector, QList<CSSProperty> properties)
    : m_id(ItemId::create())
    , m_selector(std::move(selector))
    , m_properties(std::move(properties))
{
}

// Out of line, where the notifier's type is complete.
CSSRuleset::~CSSRuleset() = default;

CSSRulesetNotifier *CSSRuleset::notifier()
{
    Rare &rare = writableRare();
    if (!rare.notifier)
        rare.notifier = std::make_unique<CSSRulesetNotifier>();
    return rare.notifier.get();
}

void CSSRuleset::announceChange()
{
    if (m_rare && m_rare->notifier)
        Q_EMIT m_rare->notifier->changed();
}

void CSSRuleset::setSelector(QString selector)
{
    m_selector = std::move(selector);
    advanceModelRevision();
    announceChange();
}

void CSSRuleset::setProperties(QList<CSSProperty> properties)
{
    m_properties = std::move(properties);
    advanceModelRevision();
    announceChange();
}

const CSSRuleset::Rare &CSSRuleset::noRare()
{
    static const Rare none;
    return none;
}

const CSSRuleset::Extras &CSSRuleset::noExtras()
{
    static const Extras none;
    return none;
}

CSSRuleset::Rare &CSSRuleset::writableRare() const
{
    if (!m_rare)
        m_rare = std::make_unique<Rare>();
    return *m_rare;
}

CSSRuleset::Extras &CSSRuleset::writableExtras() const
{
    writableRare();
    if (!m_rare->extras)
        m_rare->extras = std::make_unique<Extras>();
    return *m_rare->extras;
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

// Writes one field of a ruleset's rare records; writing an empty value
// where there is no record yet leaves it unmade.
template<typename Record, typename Value>
void store(std::unique_ptr<Record> &record, Value Record::*field, Value value)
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
    store(m_rare, &Rare::mediaQuery, std::move(mediaQuery));
    advanceModelRevision();
    announceChange();
}

void CSSRuleset::setNestedParent(std::optional<QString> nestedParent)
{
    store(m_rare, &Rare::nestedParent, std::move(nestedParent));
    advanceModelRevision();
    announceChange();
}

void CSSRuleset::setEnclosingAtRules(QStringList preludes)
{
    if (m_rare || !isEmptyValue(preludes))
        store(writableRare().extras, &Extras::enclosingAtRules, std::move(preludes));
    advanceModelRevision();
}

void CSSRuleset::setLeadingComments(QStringList comments)
{
    if (m_rare || !isEmptyValue(comments))
        store(writableRare().extras, &Extras::leadingComments, std::move(comments));
    advanceModelRevision();
}

void CSSRuleset::setFooterComments(QStringList comments)
{
    if (m_rare || !isEmptyValue(comments))
        store(writableRare().extras, &Extras::footerComments, std::move(comments));
    advanceModelRevision();
}

void CSSRuleset::setRawBlock(std::optional<QString> rawBlock)
{
    if (m_rare || !isEmptyValue(rawBlock))
        store(writableRare().extras, &Extras::rawBlock, std::move(rawBlock));
    advanceModelRevision();
}


} // namespace velorin::model
