#include "CSSRuleset.h"

#include "CSSRulesetNotifier.h"

namespace velorin::model {

static_assert(sizeof(quintptr) == sizeof(quint64), "the id shares a word with a pointer");

namespace {

// The word of a rule without rare fields. Ids count up from one per item
// made, so the top bit, shifted out here, is never reached.
quintptr taggedId(ItemId id)
{
    Q_ASSERT(id.value() < quint64(1) << 63);
    return quintptr(id.value()) << 1 | 1;
}

} // namespace

CSSRuleset::CSSRuleset(QString selector, QList<CSSProperty> properties)
    : m_selector(std::move(selector))
    , m_properties(std::move(properties))
    , m_rareOrId(taggedId(ItemId::create()))
{
}

CSSRuleset::~CSSRuleset()
{
    if (hasRare())
        delete rareRecord();
}

CSSRulesetNotifier *CSSRuleset::notifier()
{
    Rare &rare = writableRare();
    if (!rare.notifier)
        rare.notifier = std::make_unique<CSSRulesetNotifier>();
    return rare.notifier.get();
}

void CSSRuleset::announceChange()
{
    if (hasRare() && rareRecord()->notifier)
        Q_EMIT rareRecord()->notifier->changed();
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
    if (!hasRare()) {
        auto *made = new Rare;
        made->id = id();
        const auto address = reinterpret_cast<quintptr>(made);
        Q_ASSERT((address & 1) == 0);
        m_rareOrId = address;
    }
    return *rareRecord();
}

CSSRuleset::Extras &CSSRuleset::writableExtras() const
{
    Rare &record = writableRare();
    if (!record.extras)
        record.extras = std::make_unique<Extras>();
    return *record.extras;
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
    if (hasRare() || mediaQuery)
        writableRare().mediaQuery = std::move(mediaQuery);
    advanceModelRevision();
    announceChange();
}

void CSSRuleset::setNestedParent(std::optional<QString> nestedParent)
{
    if (hasRare() || !isEmptyValue(nestedParent))
        store(writableRare().extras, &Extras::nestedParent, std::move(nestedParent));
    advanceModelRevision();
    announceChange();
}

void CSSRuleset::setEnclosingAtRules(QStringList preludes)
{
    if (hasRare() || !isEmptyValue(preludes))
        store(writableRare().extras, &Extras::enclosingAtRules, std::move(preludes));
    advanceModelRevision();
}

void CSSRuleset::setLeadingComments(QStringList comments)
{
    if (hasRare() || !isEmptyValue(comments))
        store(writableRare().extras, &Extras::leadingComments, std::move(comments));
    advanceModelRevision();
}

void CSSRuleset::setFooterComments(QStringList comments)
{
    if (hasRare() || !isEmptyValue(comments))
        store(writableRare().extras, &Extras::footerComments, std::move(comments));
    advanceModelRevision();
}

void CSSRuleset::setRawBlock(std::optional<QString> rawBlock)
{
    if (hasRare() || !isEmptyValue(rawBlock))
        store(writableRare().extras, &Extras::rawBlock, std::move(rawBlock));
    advanceModelRevision();
}


} // namespace velorin::model
