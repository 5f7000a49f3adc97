#include "CSSFile.h"

#include "CSSFileWritten.h"
#include "ModelRevision.h"
#include "platform/Text.h"

// An edit inside one value, put into the model and into the writer's kept
// text without reading or writing the rest of the value: typing in a long
// string (a data: URI) costs what the edit does.

namespace velorin::model {

namespace {

// Whether value with the units [at, at + removed) replaced by added is the
// same Unicode text as value. The texts differ only there, so only the
// stretch around it is compared, cut before an ASCII character on each
// side (a character that nothing before it combines with, and that nothing
// after it reorders across).
bool sameAfterEdit(QStringView value, qsizetype at, qsizetype removed, QStringView added)
{
    if (value.sliced(at, removed) == added)
        return true;
    qsizetype start = at;
    while (start > 0 && (start == value.size() || value[start].unicode() >= 0x80))
        --start;
    qsizetype end = at + removed;
    while (end < value.size() && value[end].unicode() >= 0x80)
        ++end;
    const QString before = value.sliced(start, end - start).toString();
    QString after = value.sliced(start, at - start).toString();
    after.append(added);
    after.append(value.sliced(at + removed, end - at - removed));
    return platform::canonicallyEqual(before, after);
}

// Where value stands in text from from, or -1: found by its first
// characters and then compared whole, as a search for a whole value of
// millions of characters costs several times that comparison. Its first
// characters are looked for only where the whole value would fit: whether
// a value of ten million characters stands a second time in a block not
// much longer is then answered without reading the block again.
qsizetype indexOfValue(QStringView text, QStringView value, qsizetype from = 0)
{
    constexpr qsizetype Head = 256;
    if (value.size() <= Head)
        return text.indexOf(value, from);
    const qsizetype lastStart = text.size() - value.size();
    if (from > lastStart)
        return -1;
    const QStringView head = value.first(Head);
    const QStringView starts = text.first(lastStart + Head);
    for (qsizetype at = starts.indexOf(head, from); at >= 0; at = starts.indexOf(head, at + 1)) {
        if (text.sliced(at, value.size()) == value)
            return at;
    }
    return -1;
}

// A value this long is copied ahead of its first edit.
constexpr qsizetype CopyAheadChars = 64 * 1024;

} // namespace

std::optional<CSSFile::ValuePlace> CSSFile::writtenValuePlace(Written &written, const CSSRuleset &ruleset,
                                                              qsizetype property)
{
    // Text written with CR LF line ends is kept twice; the edit goes into
    // the block written again.
    if (!written.made || written.lineEnds != LineEnds::Lf)
        return std::nullopt;
    const std::optional<qsizetype> block = written.blockOfRuleset.find(ruleset.id());
    if (!block || *block < 0)
        return std::nullopt;
    const qsizetype piece = 2 * *block + 1;
    const CSSProperty declaration = ruleset.propertyAt(property);
    const QString &value = declaration.value;
    if (const std::optional<Written::FoundValue> &found = written.foundValue; found
        && found->changes == written.lf.changes() && found->rulesetId == ruleset.id()
        && found->propertyId == declaration.id && found->piece == piece && found->length == value.size()) {
        return ValuePlace{piece, found->offset};
    }
    written.foundValue.reset();
    // The writer writes a declaration's name, ": " and its value as they
    // are; where the value stands once in its block, that is its place.
    const QStringView text = written.lf.piece(piece);
    const qsizetype at = indexOfValue(text, value);
    const qsizetype nameStart = at - 2 - declaration.name.size();
    if (at < 0 || nameStart < 0 || text.sliced(at - 2, 2) != u": "
        || text.sliced(nameStart, declaration.name.size()) != declaration.name
        || indexOfValue(text, value, at + 1) >= 0) {
        return std::nullopt;
    }
    written.foundValue =
        Written::FoundValue{ruleset.id(), declaration.id, piece, at, value.size(), written.lf.changes()};
    return ValuePlace{piece, at};
}

bool CSSFile::editValue(qsizetype rulesetIndex, qsizetype property, qsizetype at, qsizetype removed, QStringView added,
                        const std::function<void(const CSSRuleset &)> &beforeWrite)
{
    if (rulesetIndex < 0 || rulesetIndex >= m_rulesets.size())
        return false;
    CSSRuleset &ruleset = *m_rulesets[rulesetIndex];
    if (property < 0 || property >= ruleset.propertyCount())
        return false;
    {
        // A copy: dropped before the value is edited, which would otherwise
        // copy it whole.
        const CSSProperty declaration = ruleset.propertyAt(property);
        if (declaration.isKeptText() || at < 0 || removed < 0 || at + removed > declaration.value.size()
            || sameAfterEdit(declaration.value, at, removed, added)) {
            return false;
        }
    }
    // The kept text stands for the model as it is before the edit.
    Written &written = updateWritten();
    const std::optional<ValuePlace> place = writtenValuePlace(written, ruleset, property);
    const quint64 logStart = rulesetWriteLogEnd();
    const quint64 outline = outlineRevision();
    if (beforeWrite)
        beforeWrite(ruleset);
    const ItemId newId = ItemId::create();
    ruleset.modifyProperties([&](QList<CSSProperty> &properties) {
        CSSProperty &declaration = properties[property];
        QString &value = declaration.value;
        // Copied only when the value is shared or full, with room for the
        // keys after this one.
        if (!value.isDetached() || value.capacity() < value.size() - removed + added.size()) {
            std::optional<QString> made = written.valueCopyAhead.take(value, 0, value.size());
            value = made ? std::move(*made) : platform::withRoomToGrow(value);
        }
        value.replace(at, removed, added.data(), added.size());
        declaration.id = newId;
    });
    // Only this ruleset was written meanwhile, and the outline is as it
    // was: the block's text is the kept one with the same edit.
    bool onlyThis = place && written.logPosition == logStart && outline == outlineRevision();
    if (onlyThis) {
        onlyThis = forEachRulesetWrittenSince(logStart, written.offMainThreadWrites,
                                              [&](ItemId id) {
                                                  if (id != ruleset.id())
                                                      onlyThis = false;
                                              })
            && onlyThis;
    }
    if (!onlyThis)
        return true;
    const qsizetype offset = written.lf.offsetOf(place->piece) + place->offset + at;
    for (TextAgreement *agreement : {&written.original, &written.asRead, &written.saving})
        agreement->textEdited(offset, removed, added.size());
    written.lf.edit(place->piece, place->offset + at, removed, added, &written.blockCopyAhead);
    written.logPosition = rulesetWriteLogEnd();
    written.offMainThreadWrites = rulesetWritesOffMainThread();
    written.foundValue = Written::FoundValue{
        ruleset.id(),        newId, place->piece, place->offset, ruleset.propertyAt(property).value.size(),
        written.lf.changes()};
    return true;
}

void CSSFile::copyAheadForValueEdit(qsizetype rulesetIndex, qsizetype property, bool valueKeptForUndo)
{
    if (rulesetIndex < 0 || rulesetIndex >= m_rulesets.size() || property < 0
        || property >= m_rulesets[rulesetIndex]->propertyCount()) {
        dropCopiesMadeAhead();
        return;
    }
    const CSSRuleset &ruleset = *m_rulesets[rulesetIndex];
    const CSSProperty declaration = ruleset.propertyAt(property);
    // A copy of a value of fewer characters costs less than the search for
    // its block below.
    if (declaration.isKeptText() || declaration.value.size() < CopyAheadChars) {
        dropCopiesMadeAhead();
        return;
    }
    Written &written = updateWritten();
    // A value still in the declarations as read (up to half a megabyte) is
    // made anew by the edit anyway, when the ruleset takes its declarations
    // as values; one held as a value is shared with what undo keeps.
    if (valueKeptForUndo && !ruleset.readDeclarations())
        written.valueCopyAhead.start(declaration.value, 0, declaration.value.size());
    else
        written.valueCopyAhead.drop();
    if (const std::optional<ValuePlace> place = writtenValuePlace(written, ruleset, property))
        written.lf.copyAheadForEdit(place->piece, written.blockCopyAhead);
    else
        written.blockCopyAhead.drop();
}

const platform::CopyAhead &CSSFile::blockCopyAhead() const
{
    return m_written->blockCopyAhead;
}

const platform::CopyAhead &CSSFile::valueCopyAhead() const
{
    return m_written->valueCopyAhead;
}

bool CSSFile::copiesMadeAheadUnderWay() const
{
    return m_written->blockCopyAhead.isUnderWay() || m_written->valueCopyAhead.isUnderWay();
}

void CSSFile::dropCopiesMadeAhead()
{
    m_written->blockCopyAhead.drop();
    m_written->valueCopyAhead.drop();
}

} // namespace velorin::model
