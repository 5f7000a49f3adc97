#include "CSSRuleset.h"

#include "CSSRulesetNotifier.h"

namespace velorin::model {

static_assert(sizeof(quintptr) == sizeof(quint64), "the id shares a word with a pointer");

CSSRuleset::CSSRuleset(QString selector, QList<CSSProperty> properties)
    : m_selector(std::move(selector))
    , m_properties(std::move(properties))
    , m_rareOrId(1)
{
    const ItemId id = ItemId::create();
    if (id.value() < quint64(1) << (64 - PackedIdShift)) {
        m_rareOrId = quintptr(id.value()) << PackedIdShift | 1;
    } else {
        // An id too large for the word (never in practice) lives in a record.
        auto *made = new Rare;
        made->id = id;
        m_rareOrId = reinterpret_cast<quintptr>(made);
    }
}

void CSSRuleset::wrote()
{
    if (!hasRare()) {
        const quint32 count = quint32(m_rareOrId >> 1) & PackedWritesMax;
        if (count + 1 < PackedWritesMax)
            m_rareOrId += 2;
        else
            ++writableRare().writes;
    } else if (rareRecord()->writes != RareWritesMax) {
        ++rareRecord()->writes;
    }
    advanceModelRevision();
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
    wrote();
    advanceOutlineRevision();
    announceChange();
}

void CSSRuleset::setProperties(QList<CSSProperty> properties)
{
    m_properties = std::move(properties);
    wrote();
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
        made->writes = quint32(m_rareOrId >> 1) & PackedWritesMax;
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
    wrote();
    advanceOutlineRevision();
    announceChange();
}

void CSSRuleset::setNestedParent(std::optional<QString> nestedParent)
{
    if (hasRare() || !isEmptyValue(nestedParent))
        store(writableRare().extras, &Extras::nestedParent, std::move(nestedParent));
    wrote();
    advanceOutlineRevision();
    announceChange();
}

void CSSRuleset::setEnclosingAtRules(QStringList preludes)
{
    if (hasRare() || !isEmptyValue(preludes))
        store(writableRare().extras, &Extras::enclosingAtRules, std::move(preludes));
    wrote();
}

void CSSRuleset::setLeadingComments(QStringList comments)
{
    if (hasRare() || !isEmptyValue(comments))
        store(writableRare().extras, &Extras::leadingComments, std::move(comments));
    wrote();
}

void CSSRuleset::setFooterComments(QStringList comments)
{
    if (hasRare() || !isEmptyValue(comments))
        store(writableRare().extras, &Extras::footerComments, std::move(comments));
    wrote();
}

void CSSRuleset::setRawBlock(std::optional<QString> rawBlock)
{
    if (hasRare() || !isEmptyValue(rawBlock))
        store(writableRare().extras, &Extras::rawBlock, std::move(rawBlock));
    wrote();
    advanceOutlineRevision();
}

} // namespace velorin::model
