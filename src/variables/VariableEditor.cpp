/*
 * Changes the custom properties of one CSS file and registers an undo step for each change. An
 * edit finds the declaration by id, returns early when there is nothing to do, captures the old
 * state, changes the ruleset and marks the file changed. Undo steps hold weak pointers and
 * property ids, and look positions up again when they run, because other edits may have shifted or
 * removed declarations since. Apart from moveVariable(), the edits also work without an undo
 * manager.
 */
#include "VariableEditor.h"

#include "VariableList.h"
#include "VariableNames.h"

#include "model/CSSTextSafety.h"
#include "platform/UndoManager.h"
#include "workspace/Workspace.h"

#include <utility>

namespace velorin::variables {

using canvas::PropertyId;
using canvas::RulesetId;
using model::CSSFile;
using model::CSSFilePtr;
using model::CSSProperty;
using model::CSSRuleset;
using model::CSSRulesetPtr;

namespace {

using WeakFile = std::weak_ptr<CSSFile>;
using WeakRuleset = std::weak_ptr<CSSRuleset>;

// A linear scan that gives -1 when no declaration has the id; callers test for a negative index
// before they use it.
qsizetype indexOfProperty(const CSSRuleset &ruleset, const PropertyId &id)
{
    const QList<CSSProperty> &properties = ruleset.properties();
    for (qsizetype i = 0; i < properties.size(); ++i) {
        if (properties[i].id == id)
            return i;
    }
    return -1;
}

CSSRulesetPtr rulesetWithId(const CSSFile &file, const RulesetId &id)
{
    for (const CSSRulesetPtr &ruleset : file.rulesets()) {
        if (ruleset->id() == id)
            return ruleset;
    }
    return nullptr;
}

// A ruleset the step held weakly, as long as it is still part of the file.
CSSRulesetPtr stillInFile(const CSSFile &file, const WeakRuleset &weak)
{
    const CSSRulesetPtr ruleset = weak.lock();
    if (!ruleset)
        return nullptr;
    // Comparing the pointers, not just the ids, matters: a ruleset that something else keeps alive
    // after it left the file, or whose id now belongs to another object in the file, does not
    // count.
    return rulesetWithId(file, ruleset->id()) == ruleset ? ruleset : nullptr;
}

// A declaration's position at the time of the lookup. The index holds only until the ruleset's
// list next changes, so look up again after a removal or an insertion.
struct Found
{
    CSSRulesetPtr ruleset;
    qsizetype index = -1;
};

// The declaration with id in ruleset rulesetId.
std::optional<Found> lookUp(const CSSFile &file, const RulesetId &rulesetId, const PropertyId &id)
{
    CSSRulesetPtr ruleset = rulesetWithId(file, rulesetId);
    if (!ruleset)
        return std::nullopt;
    const qsizetype index = indexOfProperty(*ruleset, id);
    if (index < 0)
        return std::nullopt;
    return Found{std::move(ruleset), index};
}

// The declaration with id, in whichever ruleset holds it first.
std::optional<Found> findAnywhere(const CSSFile &file, const PropertyId &id)
{
    for (const CSSRulesetPtr &ruleset : file.rulesets()) {
        const qsizetype index = indexOfProperty(*ruleset, id);
        if (index >= 0)
            return Found{ruleset, index};
    }
    return std::nullopt;
}

// The first custom property after declaration id in document order, across
// rulesets; none when id is the last one.
std::optional<PropertyId> nextVariable(const CSSFile &file, const PropertyId &id)
{
    // Tested before the id is compared, so the declaration itself is never the answer. With --a,
    // color, --b in the file, the next variable after --a is --b; an id that is not in the file
    // gives none, as the last one does.
    bool passed = false;
    for (const CSSRulesetPtr &ruleset : file.rulesets()) {
        for (const CSSProperty &property : ruleset->properties()) {
            if (passed && isCustomPropertyName(property.name))
                return property.id;
            if (property.id == id)
                passed = true;
        }
    }
    return std::nullopt;
}

// Where a move to the end of the list puts a declaration: the last ruleset
// holding a custom property, else fallback.
CSSRulesetPtr endRuleset(const CSSFile &file, const CSSRulesetPtr &fallback)
{
    const model::CSSRulesetList &rulesets = file.rulesets();
    // Searched from the back, so the first hit is the last ruleset with a custom property.
    // moveVariable() calls this after it has taken the declaration out, so the fallback is needed
    // when that was the file's only custom property.
    for (qsizetype i = rulesets.size() - 1; i >= 0; --i) {
        if (rulesets[i]->hasCustomProperties())
            return rulesets[i];
    }
    return fallback;
}

// index must be within the list; callers pass one from a fresh lookup.
void removeProperty(CSSRuleset &ruleset, qsizetype index)
{
    ruleset.modifyProperties([index](QList<CSSProperty> &properties) { properties.removeAt(index); });
}

// Inserts before index, clamped to the list: index 5 in a list of 3 appends at 3. Undo steps rely
// on this, since the list may have shrunk after they noted their index.
void insertProperty(CSSRuleset &ruleset, qsizetype index, const CSSProperty &property)
{
    ruleset.modifyProperties([index, &property](QList<CSSProperty> &properties) {
        properties.insert(qBound(qsizetype(0), index, properties.size()), property);
    });
}

// Where a declaration stands: its ruleset, the declaration right after it
// there (of any kind), and its index.
struct Place
{
    // The follower is the better mark, because its id still finds the spot after other
    // declarations were added or removed above it. The index serves when there was no follower or
    // it has left the ruleset.
    WeakRuleset ruleset;
    std::optional<PropertyId> follower;
    qsizetype index = 0;
};

// Call this before the declaration is taken out. In --a, --b, --c the place of --b is follower --c
// and index 1; --c, being last, has no follower.
Place placeOf(const Found &found)
{
    const QList<CSSProperty> &properties = found.ruleset->properties();
    Place place{found.ruleset, std::nullopt, found.index};
    if (found.index + 1 < properties.size())
        place.follower = properties[found.index + 1].id;
    return place;
}

// Borrows the class's tr(), which a free function lacks, so the text is translated in the
// VariableEditor context.
QString moveVariableName()
{
    return VariableEditor::tr("Move Variable");
}

// The move step: puts declaration id back at place (before its follower
// when that is still in the ruleset, else at its index) and registers the
// opposite move. When the declaration or the ruleset is gone it does
// nothing, and the chain ends.
void registerMoveBack(platform::UndoManager *manager, const WeakFile &weakFile, const PropertyId &id, Place place)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, id, place] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        // The declaration is searched in the whole file, since a move may have carried it into
        // another ruleset.
        const std::optional<Found> current = findAnywhere(*target, id);
        const CSSRulesetPtr destination = stillInFile(*target, place.ruleset);
        if (!current || !destination)
            return;
        // Noted while the declaration still stands where the next opposite move has to return it.
        const Place opposite = placeOf(*current);
        const CSSProperty moved = current->ruleset->propertyAt(current->index);
        removeProperty(*current->ruleset, current->index);
        // Looked up after the removal, which may have shifted the follower. Say --a went from the
        // front of --a, --b, --c to the end: the list is --b, --c, --a and the follower is --b.
        // Taking --a out leaves --b at 0, so --a goes back in at 0. The opposite place has no
        // follower and index 2, which puts --a last again.
        qsizetype at = place.follower ? indexOfProperty(*destination, *place.follower) : -1;
        if (at < 0)
            at = place.index;
        insertProperty(*destination, at, moved);
        target->markChanged();
        // Registers the next step from inside the running one, so each move back leaves a way to
        // return.
        registerMoveBack(manager, weakFile, id, opposite);
    });
    manager->setActionName(moveVariableName());
}

// One declaration's texts before a rename.
struct RenamedDeclaration
{
    PropertyId id;
    std::optional<QString> oldName;  // when the name changed
    std::optional<QString> oldValue; // when the value changed
};

struct RenamedRuleset
{
    WeakRuleset ruleset;
    QList<RenamedDeclaration> declarations;
    std::optional<QString> oldRawBlock; // when the raw block changed
};

} // namespace

// file must not be null, as every edit dereferences it. The undo manager and the workspace may be
// null; the edits check them before use.
VariableEditor::VariableEditor(CSSFilePtr file, platform::UndoManager *undoManager, workspace::Workspace *workspace)
    : m_file(std::move(file))
    , m_undoManager(undoManager)
    , m_workspace(workspace)
{
    Q_ASSERT(m_file);
}

// Accepted also covers a declaration that is gone and a value that is unchanged; neither registers
// an undo step nor marks the file changed. Only a value that would alter the structure of the
// written CSS is refused, and then nothing has been touched.
EditResult VariableEditor::updateVariable(const PropertyId &propertyId, const RulesetId &rulesetId,
                                          const QString &newValue)
{
    const std::optional<Found> found = lookUp(*m_file, rulesetId, propertyId);
    if (!found)
        return EditResult::Accepted;
    const QString old = found->ruleset->propertyAt(found->index).value;
    if (old == newValue)
        return EditResult::Accepted;
    if (model::changesStructureWhenWritten(newValue, model::TextRole::PropertyValue))
        return EditResult::Refused;

    if (platform::UndoManager *manager = m_undoManager) {
        const WeakFile weakFile = m_file;
        const WeakRuleset weakRuleset = found->ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, propertyId, old] {
            const CSSRulesetPtr ruleset = weakRuleset.lock();
            const CSSFilePtr file = weakFile.lock();
            if (!ruleset || !file)
                return;
            // Searched again by id, since the index of the edit may be out of date when the step
            // runs.
            const qsizetype index = indexOfProperty(*ruleset, propertyId);
            if (index < 0)
                return;
            ruleset->modifyProperties([index, &old](QList<CSSProperty> &properties) { properties[index].value = old; });
            file->markChanged();
        });
        manager->setActionName(tr("Edit Variable"));
    }
    const qsizetype index = found->index;
    found->ruleset->modifyProperties(
        [index, &newValue](QList<CSSProperty> &properties) { properties[index].value = newValue; });
    m_file->markChanged();
    return EditResult::Accepted;
}

// Renames across the whole file: each declaration with the old name, not only the one with
// propertyId, and the references in values and raw blocks. The work has three stages, which are
// collecting the changes without touching the file, registering the undo step with the old texts,
// and applying. A refusal therefore leaves the file as it was.
EditResult VariableEditor::renameVariable(const PropertyId &propertyId, const RulesetId &rulesetId,
                                          const QString &newName)
{
    const std::optional<Found> found = lookUp(*m_file, rulesetId, propertyId);
    if (!found)
        return EditResult::Accepted;
    const QString oldName = found->ruleset->propertyAt(found->index).name;
    if (oldName == newName)
        return EditResult::Accepted;
    if (!isValidVariableName(newName))
        return EditResult::Refused;

    // One pass over the file: what changes, and the new texts.
    struct Change
    {
        CSSRulesetPtr ruleset;
        QList<std::pair<qsizetype, CSSProperty>> declarations; // index, new texts
        std::optional<QString> rawBlock;
    };
    QList<Change> changes;
    QList<RenamedRuleset> undoRecords;
    for (const CSSRulesetPtr &ruleset : m_file->rulesets()) {
        Change change{ruleset, {}, std::nullopt};
        RenamedRuleset record{ruleset, {}, std::nullopt};
        // A declaration that holds no copy of the name neither is the
        // variable nor refers to it.
        const bool mentioned = ruleset->anyDeclaration(
            [&oldName](auto name, auto value) { return name.contains(oldName) || value.contains(oldName); });
        // The property list is copied only for rulesets that mention the name. That test is a
        // plain substring search, so --a also matches a ruleset with --ab; the exact comparison
        // and renameReferences() below decide what really changes.
        const QList<CSSProperty> properties = mentioned ? ruleset->properties() : QList<CSSProperty>();
        for (qsizetype i = 0; i < properties.size(); ++i) {
            const CSSProperty &property = properties[i];
            const bool renames = property.name == oldName;
            // Empty when the value needs no change, which the test below uses to skip the
            // declaration.
            std::optional<QString> value = renameReferences(property.value, oldName, newName);
            if (!renames && !value)
                continue;
            CSSProperty updated = property;
            RenamedDeclaration renamed{property.id, std::nullopt, std::nullopt};
            if (renames) {
                updated.name = newName;
                renamed.oldName = property.name;
            }
            if (value) {
                updated.value = std::move(*value);
                renamed.oldValue = property.value;
            }
            change.declarations.append({i, std::move(updated)});
            record.declarations.append(std::move(renamed));
        }
        // The raw block is a text of its own and is checked even when no declaration mentions the
        // name.
        if (const std::optional<QString> &raw = ruleset->rawBlock()) {
            change.rawBlock = renameReferences(*raw, oldName, newName);
            if (change.rawBlock)
                record.oldRawBlock = *raw;
        }
        // Untouched rulesets are left out of both lists. The ruleset found above always gets in,
        // so the undo step is never empty.
        if (!change.declarations.isEmpty() || change.rawBlock) {
            changes.append(std::move(change));
            undoRecords.append(std::move(record));
        }
    }

    if (platform::UndoManager *manager = m_undoManager) {
        const WeakFile weakFile = m_file;
        manager->registerUndo(m_file.get(), [weakFile, undoRecords] {
            const CSSFilePtr file = weakFile.lock();
            if (!file)
                return;
            for (const RenamedRuleset &record : undoRecords) {
                const CSSRulesetPtr ruleset = record.ruleset.lock();
                // A ruleset that no longer exists is skipped, and the others still get their old
                // texts back.
                if (!ruleset)
                    continue;
                if (!record.declarations.isEmpty()) {
                    ruleset->modifyProperties([&record](QList<CSSProperty> &properties) {
                        for (const RenamedDeclaration &renamed : record.declarations) {
                            for (CSSProperty &property : properties) {
                                // Matched by id rather than by the index of the rename, because
                                // declarations may have moved in the meantime.
                                if (property.id != renamed.id)
                                    continue;
                                if (renamed.oldName)
                                    property.name = *renamed.oldName;
                                if (renamed.oldValue)
                                    property.value = *renamed.oldValue;
                                break;
                            }
                        }
                    });
                }
                if (record.oldRawBlock)
                    ruleset->setRawBlock(record.oldRawBlock);
            }
            file->markChanged();
        });
        manager->setActionName(tr("Rename Variable"));
    }

    for (Change &change : changes) {
        if (!change.declarations.isEmpty()) {
            // The indexes from the collecting pass still hold: no list has changed since, and
            // replacing an element shifts nothing. The new texts sit in copies of the old
            // properties, so the ids stay the same and lookups by id go on working.
            change.ruleset->modifyProperties([&change](QList<CSSProperty> &properties) {
                for (auto &[index, updated] : change.declarations)
                    properties[index] = std::move(updated);
            });
        }
        if (change.rawBlock)
            change.ruleset->setRawBlock(std::move(change.rawBlock));
    }
    m_file->markChanged();
    return EditResult::Accepted;
}

// Returns the id of the copy, or none when the source is gone. A source --gap with value 8px gives
// --gap-copy with the same value, directly after it in the same ruleset.
std::optional<PropertyId> VariableEditor::duplicateVariable(const PropertyId &propertyId, const RulesetId &rulesetId)
{
    const std::optional<Found> found = lookUp(*m_file, rulesetId, propertyId);
    if (!found)
        return std::nullopt;
    const CSSProperty source = found->ruleset->propertyAt(found->index);
    const CSSProperty copy(source.name + QStringLiteral("-copy"), source.value);
    // The copy has an id of its own, by which the undo step removes it wherever it then stands in
    // the ruleset.
    const PropertyId copyId = copy.id;

    if (platform::UndoManager *manager = m_undoManager) {
        const WeakFile weakFile = m_file;
        const WeakRuleset weakRuleset = found->ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, copyId] {
            if (const CSSRulesetPtr ruleset = weakRuleset.lock(); ruleset && indexOfProperty(*ruleset, copyId) >= 0) {
                ruleset->modifyProperties([&copyId](QList<CSSProperty> &properties) {
                    properties.removeIf([&copyId](const CSSProperty &p) { return p.id == copyId; });
                });
            }
            if (const CSSFilePtr file = weakFile.lock())
                file->markChanged();
        });
        manager->setActionName(tr("Duplicate Variable"));
    }
    // Past the last declaration this appends: a source at index 2 of 3 puts the copy at index 3.
    insertProperty(*found->ruleset, found->index + 1, copy);
    m_file->markChanged();
    return copyId;
}

void VariableEditor::deleteVariable(const PropertyId &propertyId, const RulesetId &rulesetId)
{
    const std::optional<Found> found = lookUp(*m_file, rulesetId, propertyId);
    if (!found)
        return;
    // A full copy, id included. Undo puts back a declaration with the same id, so other steps that
    // look it up by id find it again.
    const CSSProperty removed = found->ruleset->propertyAt(found->index);
    const qsizetype index = found->index;

    if (platform::UndoManager *manager = m_undoManager) {
        const WeakFile weakFile = m_file;
        const WeakRuleset weakRuleset = found->ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, removed, index] {
            const CSSRulesetPtr ruleset = weakRuleset.lock();
            const CSSFilePtr file = weakFile.lock();
            // Never a second copy of a declaration that is back already.
            if (!ruleset || !file || indexOfProperty(*ruleset, removed.id) >= 0)
                return;
            // If the ruleset has become shorter than index, the declaration goes to its end.
            insertProperty(*ruleset, index, removed);
            file->markChanged();
        });
        manager->setActionName(tr("Delete Variable"));
    }
    // The selection is cleared before the declaration goes, so that the workspace does not keep
    // pointing at an id the file no longer has.
    if (workspace::Workspace *workspace = m_workspace; workspace && workspace->selectedVariablePropertyId() == propertyId) {
        workspace->setSelectedVariablePropertyId(std::nullopt);
        workspace->setSelectedVariableRulesetId(std::nullopt);
    }
    removeProperty(*found->ruleset, index);
    m_file->markChanged();
}

// Moves source before the given declaration, or to the end of the list when before is empty or not
// in the file. Without an undo manager nothing moves.
void VariableEditor::moveVariable(const PropertyId &source, const std::optional<PropertyId> &before)
{
    platform::UndoManager *manager = m_undoManager;
    if (!manager)
        return;
    const std::optional<Found> found = findAnywhere(*m_file, source);
    if (!found)
        return;
    // Leaves out moves that change nothing in the list. With --a, color, --b, dropping --a before
    // --b is one, although color stands between them. When source is the last variable and before
    // is empty, both sides are empty and equal, so that returns too.
    if (before == nextVariable(*m_file, source) || before == source)
        return;

    // Place and copy are taken before the removal, which makes the index and the follower stale.
    const Place origin = placeOf(*found);
    const CSSProperty moved = found->ruleset->propertyAt(found->index);
    removeProperty(*found->ruleset, found->index);
    // The target is looked up after the removal. Moving --a before --c in --a, --b, --c: once --a
    // is out, --c is at 1, and inserting there gives --b, --a, --c. The earlier index 2 would put
    // --a after --c.
    const std::optional<Found> anchor = before ? findAnywhere(*m_file, *before) : std::nullopt;
    if (anchor) {
        insertProperty(*anchor->ruleset, anchor->index, moved);
    } else {
        const CSSRulesetPtr end = endRuleset(*m_file, found->ruleset);
        // propertyCount() as the index appends after the last declaration of any kind.
        insertProperty(*end, end->propertyCount(), moved);
    }
    m_file->markChanged();
    // The other edits register before they change the file; this one can do it afterwards because
    // origin was captured first.
    registerMoveBack(manager, m_file, source, origin);
}

} // namespace velorin::variables
