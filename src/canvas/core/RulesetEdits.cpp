#include "RulesetEdits.h"

#include "platform/Text.h"
#include "platform/UndoManager.h"

#include <QHash>

#include <utility>

namespace velorin::canvas {

using model::CSSFile;
using model::CSSFilePtr;
using model::CSSFileWeakPtr;
using model::CSSRuleset;
using model::CSSRulesetList;
using model::CSSRulesetPtr;
using model::CSSRulesetWeakPtr;

namespace {

bool holds(const CSSRulesetList &rulesets, const model::RulesetId &id)
{
    return model::indexOfRuleset(rulesets, id) >= 0;
}

// Inserts ruleset at index clamped to the end (none: the end), unless the
// file holds it already.
void insertOnce(CSSFile &file, const CSSRulesetPtr &ruleset, std::optional<qsizetype> index)
{
    if (holds(file.rulesets(), ruleset->id()))
        return;
    file.modifyRulesets([&](CSSRulesetList &rulesets) {
        rulesets.insert(qMin(index.value_or(rulesets.size()), rulesets.size()), ruleset);
    });
}

// Removes every ruleset with id; false, without a change, when there is none.
bool removeAll(CSSFile &file, const model::RulesetId &id)
{
    if (!holds(file.rulesets(), id))
        return false;
    file.modifyRulesets([&id](CSSRulesetList &rulesets) {
        rulesets.removeIf([&id](const CSSRulesetPtr &r) { return r->id() == id; });
    });
    return true;
}

struct Removed
{
    qsizetype index;
    CSSRulesetPtr ruleset;
};

// Puts removed rulesets back at their former indexes, lowest first, each
// clamped to the list as it then stands: the result of inserting them one
// by one, built in one pass. Rulesets the file holds again are skipped.
void reinsert(CSSFile &file, const QList<Removed> &removed)
{
    const CSSRulesetList &current = file.rulesets();
    QSet<model::RulesetId> present;
    present.reserve(current.size());
    for (const CSSRulesetPtr &ruleset : current)
        present.insert(ruleset->id());

    CSSRulesetList merged;
    merged.reserve(current.size() + removed.size());
    qsizetype next = 0;
    for (const Removed &entry : removed) {
        if (present.contains(entry.ruleset->id()))
            continue;
        while (merged.size() < entry.index && next < current.size())
            merged.append(current[next++]);
        merged.append(entry.ruleset);
    }
    if (merged.size() == next)
        return; // nothing to put back
    while (next < current.size())
        merged.append(current[next++]);
    file.setRulesets(std::move(merged));
}

struct Moved
{
    std::optional<model::RulesetId> formerFollower; // none: it was the last
};

// Moves ruleset source before ruleset before (the end when none or not
// found); nullopt when source is not there or already stands there.
std::optional<Moved> placeBefore(CSSFile &file, const model::RulesetId &source,
                                 const std::optional<model::RulesetId> &before)
{
    const CSSRulesetList &rulesets = file.rulesets();
    const qsizetype count = rulesets.size();
    const qsizetype s = model::indexOfRuleset(rulesets, source);
    if (s < 0)
        return std::nullopt;
    qsizetype t = before ? model::indexOfRuleset(rulesets, *before) : -1;
    if (t < 0)
        t = count;
    if (t == s || t == s + 1)
        return std::nullopt;
    Moved moved;
    if (s + 1 < count)
        moved.formerFollower = rulesets[s + 1]->id();
    file.modifyRulesets([s, t](CSSRulesetList &list) { list.move(s, s < t ? t - 1 : t); });
    return moved;
}

QString moveRulesetName()
{
    return RulesetEdits::tr("Move Ruleset");
}

QString moveRulesetsName()
{
    return RulesetEdits::tr("Move Rulesets");
}

QString newRulesetName()
{
    return RulesetEdits::tr("New Ruleset");
}

// The single-move step: moves source before `before` again, and registers
// the same step for the way back.
void registerMove(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile, const model::RulesetId &source,
                  const std::optional<model::RulesetId> &before)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, source, before] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        const std::optional<Moved> moved = placeBefore(*target, source, before);
        if (!moved)
            return;
        target->markChanged();
        registerMove(manager, weakFile, source, moved->formerFollower);
    });
    manager->setActionName(moveRulesetName());
}

QList<model::RulesetId> idsOf(const CSSRulesetList &rulesets)
{
    QList<model::RulesetId> ids;
    ids.reserve(rulesets.size());
    for (const CSSRulesetPtr &ruleset : rulesets)
        ids.append(ruleset->id());
    return ids;
}

// The block-move step: sets the order restore, then registers the step
// that sets thenRestore. Rulesets that restore does not name (added since,
// by an edit whose own step is gone) stay, after the restored ones.
void registerSwap(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile, QList<model::RulesetId> restore,
                  QList<model::RulesetId> thenRestore, RulesetEdits::MoveName name)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, restore, thenRestore, name] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        const CSSRulesetList &current = target->rulesets();
        QHash<model::RulesetId, qsizetype> position;
        position.reserve(current.size());
        for (qsizetype i = 0; i < current.size(); ++i)
            position.insert(current[i]->id(), i);
        QList<bool> taken(current.size(), false);
        CSSRulesetList rebuilt;
        rebuilt.reserve(current.size());
        for (const model::RulesetId &id : restore) {
            const qsizetype i = position.value(id, -1);
            if (i >= 0 && !taken[i]) {
                taken[i] = true;
                rebuilt.append(current[i]);
            }
        }
        for (qsizetype i = 0; i < current.size(); ++i) {
            if (!taken[i])
                rebuilt.append(current[i]);
        }
        target->setRulesets(std::move(rebuilt));
        target->markChanged();
        registerSwap(manager, weakFile, thenRestore, restore, name);
    });
    manager->setActionName(name == RulesetEdits::MoveName::Ruleset ? moveRulesetName() : moveRulesetsName());
}

// The undo of an addition: takes the ruleset out again and registers the
// redo, which puts the same object back at index and registers this undo
// once more, so the two alternate. Either finding nothing to do (the ruleset
// already gone, or already back, say through the code tab) changes nothing
// and registers nothing, which ends the chain.
void registerNewRulesetUndo(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile,
                            const CSSRulesetPtr &ruleset, std::optional<qsizetype> index)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, ruleset, index] {
        const CSSFilePtr target = weakFile.lock();
        if (!target || !removeAll(*target, ruleset->id()))
            return;
        target->markChanged();
        manager->registerUndo(target.get(), [manager, weakFile, ruleset, index] {
            const CSSFilePtr again = weakFile.lock();
            if (!again || holds(again->rulesets(), ruleset->id()))
                return;
            insertOnce(*again, ruleset, index);
            again->markChanged();
            registerNewRulesetUndo(manager, weakFile, ruleset, index);
        });
        manager->setActionName(newRulesetName());
    });
    manager->setActionName(newRulesetName());
}

QString addVariableName()
{
    return RulesetEdits::tr("Add Variable");
}

// What the undo of an added variable took out, for its redo.
struct TakenVariable
{
    model::CSSProperty declaration;
    qsizetype declarationIndex = 0;
    bool rulesetTaken = false;  // the created ruleset went with it
    qsizetype rulesetIndex = 0; // where the ruleset stood
};

void registerAddVariableRedo(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile,
                             const model::RulesetId &rulesetId, const CSSRulesetPtr &created,
                             const TakenVariable &taken);

// The undo of "Add Variable": takes the declaration out of ruleset
// rulesetId and, when the command created that ruleset (created is then
// that object), the ruleset out of the file, unless it has been given other
// declarations since, which must not go with it; then registers the redo.
// When the ruleset is no longer in the file or no longer holds the
// declaration, it changes nothing and registers nothing.
void registerAddVariableUndo(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile,
                             const model::RulesetId &rulesetId, const model::DeclarationId &propertyId,
                             const CSSRulesetPtr &created)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, rulesetId, propertyId, created] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        const qsizetype rulesetIndex = model::indexOfRuleset(target->rulesets(), rulesetId);
        if (rulesetIndex < 0)
            return;
        const CSSRulesetPtr ruleset = target->rulesets()[rulesetIndex];
        if (created && ruleset != created)
            return;
        const qsizetype declarationIndex = ruleset->indexOfProperty(propertyId);
        if (declarationIndex < 0)
            return;
        TakenVariable taken{ruleset->propertyAt(declarationIndex), declarationIndex, false, rulesetIndex};
        ruleset->modifyProperties(
            [declarationIndex](QList<model::CSSProperty> &properties) { properties.removeAt(declarationIndex); });
        if (created && ruleset->propertyCount() == 0)
            taken.rulesetTaken = removeAll(*target, rulesetId);
        target->markChanged();
        registerAddVariableRedo(manager, weakFile, rulesetId, created, taken);
    });
    manager->setActionName(addVariableName());
}

// The redo of "Add Variable": puts the same declaration back at its index
// and a ruleset the undo took out back at its index, then registers the
// undo again. A ruleset that the undo left in place but that has left the
// file since, one it took out that is back already, or a declaration that
// is there again: nothing changes and nothing is registered.
void registerAddVariableRedo(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile,
                             const model::RulesetId &rulesetId, const CSSRulesetPtr &created,
                             const TakenVariable &taken)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, rulesetId, created, taken] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        const CSSRulesetPtr ruleset = [&]() -> CSSRulesetPtr {
            if (taken.rulesetTaken)
                return holds(target->rulesets(), rulesetId) ? nullptr : created;
            const qsizetype i = model::indexOfRuleset(target->rulesets(), rulesetId);
            return i < 0 ? nullptr : target->rulesets()[i];
        }();
        if (!ruleset || ruleset->indexOfProperty(taken.declaration.id) >= 0)
            return;
        ruleset->modifyProperties([&taken](QList<model::CSSProperty> &properties) {
            properties.insert(qMin(taken.declarationIndex, properties.size()), taken.declaration);
        });
        if (taken.rulesetTaken)
            insertOnce(*target, created, taken.rulesetIndex);
        target->markChanged();
        registerAddVariableUndo(manager, weakFile, rulesetId, taken.declaration.id, created);
    });
    manager->setActionName(addVariableName());
}

} // namespace

RulesetEdits::RulesetEdits(CSSFilePtr file, platform::UndoManager *undoManager)
    : m_file(std::move(file))
    , m_undoManager(undoManager)
{
    Q_ASSERT(m_file);
}

qsizetype RulesetEdits::insertionIndex(const CSSRulesetList &rulesets, const std::optional<model::RulesetId> &source,
                                       const std::optional<QString> &mediaQuery)
{
    const qsizetype count = rulesets.size();
    const qsizetype s = source ? model::indexOfRuleset(rulesets, *source) : -1;
    if (s < 0)
        return count;
    qsizetype i = s + 1;
    if (!mediaQuery)
        return i;
    while (i < count && rulesets[i]->mediaQuery() == mediaQuery)
        ++i;
    return i;
}

void RulesetEdits::insertNewRuleset(const CSSRulesetPtr &ruleset, std::optional<qsizetype> index)
{
    if (m_undoManager)
        registerNewRulesetUndo(m_undoManager, m_file, ruleset, index);
    insertOnce(*m_file, ruleset, index);
    m_file->markChanged();
}

void RulesetEdits::renameRuleset(const CSSRulesetPtr &ruleset, const QString &selector)
{
    if (platform::UndoManager *manager = m_undoManager) {
        const CSSFileWeakPtr weakFile = m_file;
        const CSSRulesetWeakPtr weakRuleset = ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, old = ruleset->selector()] {
            if (const CSSRulesetPtr target = weakRuleset.lock())
                target->setSelector(old);
            if (const CSSFilePtr file = weakFile.lock())
                file->markChanged();
        });
        manager->setActionName(tr("Rename Ruleset"));
    }
    ruleset->setSelector(selector);
    m_file->markChanged();
}

CSSRulesetPtr RulesetEdits::duplicateRuleset(const model::RulesetId &id)
{
    const qsizetype i = model::indexOfRuleset(m_file->rulesets(), id);
    if (i < 0)
        return nullptr;
    const CSSRulesetPtr &source = m_file->rulesets()[i];
    QList<model::CSSProperty> properties;
    properties.reserve(source->propertyCount());
    for (const model::CSSProperty &property : source->properties())
        properties.append(model::CSSProperty(property.name, property.value));
    const CSSRulesetPtr copy = std::make_shared<CSSRuleset>(source->selector(), std::move(properties));

    if (platform::UndoManager *manager = m_undoManager) {
        const CSSFileWeakPtr weakFile = m_file;
        const CSSRulesetWeakPtr weakCopy = copy;
        manager->registerUndo(m_file.get(), [weakFile, weakCopy] {
            const CSSRulesetPtr target = weakCopy.lock();
            const CSSFilePtr file = weakFile.lock();
            if (target && file && removeAll(*file, target->id()))
                file->markChanged();
        });
        manager->setActionName(tr("Duplicate Ruleset"));
    }
    m_file->modifyRulesets([&](CSSRulesetList &rulesets) { rulesets.insert(i + 1, copy); });
    m_file->markChanged();
    return copy;
}

std::optional<qsizetype> RulesetEdits::deleteRuleset(const model::RulesetId &id)
{
    const qsizetype i = model::indexOfRuleset(m_file->rulesets(), id);
    if (i < 0)
        return std::nullopt;
    const CSSRulesetPtr ruleset = m_file->rulesets()[i];
    if (platform::UndoManager *manager = m_undoManager) {
        const CSSFileWeakPtr weakFile = m_file;
        manager->registerUndo(m_file.get(), [weakFile, ruleset, i] {
            if (const CSSFilePtr file = weakFile.lock()) {
                insertOnce(*file, ruleset, i);
                file->markChanged();
            }
        });
        manager->setActionName(tr("Delete Ruleset"));
    }
    m_file->modifyRulesets([i](CSSRulesetList &rulesets) { rulesets.removeAt(i); });
    m_file->markChanged();
    return i;
}

std::optional<qsizetype> RulesetEdits::deleteRulesets(const QSet<model::RulesetId> &ids, const QString &actionName)
{
    QList<Removed> removed;
    const CSSRulesetList &rulesets = m_file->rulesets();
    for (qsizetype i = 0; i < rulesets.size(); ++i) {
        if (ids.contains(rulesets[i]->id()))
            removed.append({i, rulesets[i]});
    }
    if (removed.isEmpty())
        return std::nullopt;

    if (platform::UndoManager *manager = m_undoManager) {
        const CSSFileWeakPtr weakFile = m_file;
        manager->registerUndo(m_file.get(), [weakFile, removed] {
            if (const CSSFilePtr file = weakFile.lock()) {
                reinsert(*file, removed);
                file->markChanged();
            }
        });
        manager->setActionName(actionName);
    }
    m_file->modifyRulesets([&ids](CSSRulesetList &list) {
        list.removeIf([&ids](const CSSRulesetPtr &ruleset) { return ids.contains(ruleset->id()); });
    });
    m_file->markChanged();
    return removed.first().index;
}

bool RulesetEdits::moveRuleset(const model::RulesetId &source, const std::optional<model::RulesetId> &before)
{
    if (!m_undoManager)
        return false;
    const std::optional<Moved> moved = placeBefore(*m_file, source, before);
    if (!moved)
        return false;
    m_file->markChanged();
    registerMove(m_undoManager, m_file, source, moved->formerFollower);
    return true;
}

bool RulesetEdits::moveRulesets(const QSet<model::RulesetId> &ids, const std::optional<model::RulesetId> &before)
{
    return moveRulesets(ids, before, MoveName::Rulesets);
}

bool RulesetEdits::moveRulesets(const QSet<model::RulesetId> &ids, const std::optional<model::RulesetId> &before,
                                MoveName name)
{
    if (!m_undoManager || ids.isEmpty())
        return false;
    const CSSRulesetList &current = m_file->rulesets();
    const QList<model::RulesetId> beforeOrder = idsOf(current);

    CSSRulesetList block;
    CSSRulesetList rest;
    rest.reserve(current.size());
    for (const CSSRulesetPtr &ruleset : current)
        (ids.contains(ruleset->id()) ? block : rest).append(ruleset);
    const qsizetype at = before ? model::indexOfRuleset(rest, *before) : -1;
    CSSRulesetList reordered;
    reordered.reserve(current.size());
    const qsizetype split = at < 0 ? rest.size() : at;
    reordered.append(rest.first(split));
    reordered.append(block);
    reordered.append(rest.sliced(split));

    m_file->setRulesets(std::move(reordered));
    m_file->markChanged();
    QList<model::RulesetId> afterOrder = idsOf(m_file->rulesets());
    if (afterOrder == beforeOrder)
        return false;
    registerSwap(m_undoManager, m_file, beforeOrder, std::move(afterOrder), name);
    return true;
}

void RulesetEdits::registerMediaQueryUndo(const CSSRulesetPtr &ruleset, const std::optional<QString> &old,
                                          const QString &actionName)
{
    platform::UndoManager *manager = m_undoManager;
    if (!manager)
        return;
    const CSSFileWeakPtr weakFile = m_file;
    const CSSRulesetWeakPtr weakRuleset = ruleset;
    manager->registerUndo(m_file.get(), [weakFile, weakRuleset, old] {
        const CSSRulesetPtr target = weakRuleset.lock();
        if (!target)
            return;
        target->setMediaQuery(old);
        if (const CSSFilePtr file = weakFile.lock())
            file->markChanged();
    });
    manager->setActionName(actionName);
}

void RulesetEdits::setMediaQuery(const CSSRulesetPtr &ruleset, const QString &mediaQuery)
{
    const std::optional<QString> old = ruleset->mediaQuery();
    registerMediaQueryUndo(ruleset, old, old ? tr("Edit Media Query") : tr("Wrap in Media Query"));
    ruleset->setMediaQuery(mediaQuery);
    m_file->markChanged();
}

bool RulesetEdits::removeMediaQuery(const CSSRulesetPtr &ruleset)
{
    const std::optional<QString> old = ruleset->mediaQuery();
    if (!old)
        return false;
    registerMediaQueryUndo(ruleset, old, tr("Remove Media Query"));
    ruleset->setMediaQuery(std::nullopt);
    m_file->markChanged();
    return true;
}

RulesetEdits::AddedVariable RulesetEdits::addVariable(const QString &targetSelector, const QString &name,
                                                      const QString &value, const CSSRulesetPtr &chosen)
{
    CSSRulesetPtr target;
    if (chosen && !chosen->hasRawBlock() && m_file->rulesets().contains(chosen))
        target = chosen;
    for (const CSSRulesetPtr &ruleset : m_file->rulesets()) {
        if (target)
            break;
        // A raw at-rule block has no declarations to add to.
        if (!ruleset->hasRawBlock()
            && platform::trimmedSpaces(ruleset->selector()).compare(targetSelector, Qt::CaseInsensitive) == 0) {
            target = ruleset;
            break;
        }
    }
    CSSRulesetPtr created;
    if (!target) {
        const QString selector = m_file->rulesets().isEmpty() ? QStringLiteral(":root") : targetSelector;
        created = std::make_shared<CSSRuleset>(selector, QList<model::CSSProperty>());
        target = created;
        m_file->modifyRulesets([&created](CSSRulesetList &rulesets) { rulesets.append(created); });
        m_file->markChanged();
    }

    const model::CSSProperty property(name, value);
    const model::DeclarationId propertyId = property.id;
    if (m_undoManager)
        registerAddVariableUndo(m_undoManager, m_file, target->id(), propertyId, created);
    target->modifyProperties([&property](QList<model::CSSProperty> &properties) { properties.append(property); });
    m_file->markChanged();
    return {target, propertyId};
}

} // namespace velorin::canvas
