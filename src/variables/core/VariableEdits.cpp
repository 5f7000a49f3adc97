#include "VariableEdits.h"

#include "VariableList.h"
#include "VariableNames.h"

#include "model/CSSTextSafety.h"
#include "platform/Alerts.h"
#include "platform/MainQueue.h"
#include "platform/UndoManager.h"
#include "workspace/Workspace.h"

#include <QCoreApplication>
#include <QPointer>

#include <utility>

namespace velorin::variables {

using model::CSSFile;
using model::CSSFilePtr;
using model::CSSFileWeakPtr;
using model::CSSProperty;
using model::CSSRuleset;
using model::CSSRulesetPtr;
using model::CSSRulesetWeakPtr;
using model::DeclarationId;
using model::RulesetId;

namespace {

// A ruleset the step held weakly, as long as it is still part of the file.
CSSRulesetPtr stillInFile(const CSSFile &file, const CSSRulesetWeakPtr &weak)
{
    const CSSRulesetPtr ruleset = weak.lock();
    if (!ruleset)
        return nullptr;
    return model::rulesetWithId(file.rulesets(), ruleset->id()) == ruleset ? ruleset : nullptr;
}

struct Found
{
    CSSRulesetPtr ruleset;
    qsizetype index = -1;
};

// The declaration with id in ruleset rulesetId.
std::optional<Found> lookUp(const CSSFile &file, const RulesetId &rulesetId, const DeclarationId &id)
{
    CSSRulesetPtr ruleset = model::rulesetWithId(file.rulesets(), rulesetId);
    if (!ruleset)
        return std::nullopt;
    const qsizetype index = ruleset->indexOfProperty(id);
    if (index < 0)
        return std::nullopt;
    return Found{std::move(ruleset), index};
}

// The declaration with id, in whichever ruleset holds it first.
std::optional<Found> findAnywhere(const CSSFile &file, const DeclarationId &id)
{
    for (const CSSRulesetPtr &ruleset : file.rulesets()) {
        const qsizetype index = ruleset->indexOfProperty(id);
        if (index >= 0)
            return Found{ruleset, index};
    }
    return std::nullopt;
}

// The first custom property after declaration id in document order, across
// rulesets; none when id is the last one.
std::optional<DeclarationId> nextVariable(const CSSFile &file, const DeclarationId &id)
{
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
    for (qsizetype i = rulesets.size() - 1; i >= 0; --i) {
        if (rulesets[i]->hasCustomProperties())
            return rulesets[i];
    }
    return fallback;
}

void removeProperty(CSSRuleset &ruleset, qsizetype index)
{
    ruleset.modifyProperties([index](QList<CSSProperty> &properties) { properties.removeAt(index); });
}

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
    CSSRulesetWeakPtr ruleset;
    std::optional<DeclarationId> follower;
    qsizetype index = 0;
};

Place placeOf(const Found &found)
{
    const QList<CSSProperty> &properties = found.ruleset->properties();
    Place place{found.ruleset, std::nullopt, found.index};
    if (found.index + 1 < properties.size())
        place.follower = properties[found.index + 1].id;
    return place;
}

QString moveVariableName()
{
    return VariableEdits::tr("Move Variable");
}

// The move step: puts declaration id back at place (before its follower
// when that is still in the ruleset, else at its index) and registers the
// opposite move. When the declaration or the ruleset is gone it does
// nothing, and the chain ends.
void registerMoveBack(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile, const DeclarationId &id,
                      Place place)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, id, place] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        const std::optional<Found> current = findAnywhere(*target, id);
        const CSSRulesetPtr destination = stillInFile(*target, place.ruleset);
        if (!current || !destination)
            return;
        const Place opposite = placeOf(*current);
        const CSSProperty moved = current->ruleset->propertyAt(current->index);
        removeProperty(*current->ruleset, current->index);
        qsizetype at = place.follower ? destination->indexOfProperty(*place.follower) : -1;
        if (at < 0)
            at = place.index;
        insertProperty(*destination, at, moved);
        target->markChanged();
        registerMoveBack(manager, weakFile, id, opposite);
    });
    manager->setActionName(moveVariableName());
}

// One declaration's texts before a rename.
struct RenamedDeclaration
{
    DeclarationId id;
    QString writtenName; // what the rename left in the declaration
    QString writtenValue;
    std::optional<QString> oldName;  // when the name changed
    std::optional<QString> oldValue; // when the value changed
};

struct RenamedRuleset
{
    CSSRulesetWeakPtr ruleset;
    QList<RenamedDeclaration> declarations;
    std::optional<QString> writtenRawBlock;
    std::optional<QString> oldRawBlock; // when the raw block changed
};

// Where each declaration a rename wrote stands now in its ruleset: by its
// id, else (another editor gave it a new one) the first other declaration
// holding exactly what the rename wrote; nullopt when one of them holds
// something else now, so that the rename cannot be taken back whole.
std::optional<QList<qsizetype>> placesOfWritten(const QList<CSSProperty> &properties,
                                                const QList<RenamedDeclaration> &declarations)
{
    QList<qsizetype> places;
    QList<bool> taken(properties.size(), false);
    const auto holdsWritten = [](const CSSProperty &property, const RenamedDeclaration &renamed) {
        return property.name == renamed.writtenName && property.value == renamed.writtenValue;
    };
    for (const RenamedDeclaration &renamed : declarations) {
        qsizetype place = -1;
        for (qsizetype i = 0; i < properties.size() && place < 0; ++i) {
            if (!taken[i] && properties[i].id == renamed.id)
                place = holdsWritten(properties[i], renamed) ? i : -2;
        }
        for (qsizetype i = 0; i < properties.size() && place == -1; ++i) {
            if (!taken[i] && holdsWritten(properties[i], renamed))
                place = i;
        }
        if (place < 0)
            return std::nullopt;
        taken[place] = true;
        places.append(place);
    }
    return places;
}

// Tells the user, once the step that could not run has ended, that nothing
// was changed. window: the one whose undo it was, for placing the alert; may
// be null.
void reportRefusedUndo(const QString &actionName, QObject *window)
{
    platform::postToMain(qApp, [actionName, window = QPointer<QObject>(window)] {
        platform::Alerts *alerts = platform::Alerts::current();
        if (!alerts)
            return;
        platform::AlertRequest request;
        request.style = platform::AlertRequest::Style::Informational;
        request.message = VariableEdits::tr("\"%1\" can no longer be undone").arg(actionName);
        request.informativeText = VariableEdits::tr(
            "Declarations it changed have been edited since. Nothing was changed, and the earlier steps of "
            "this file can no longer be undone either.");
        request.buttons = {{VariableEdits::tr("OK"), platform::AlertButton::Role::Default}};
        request.window = window;
        alerts->runAlert(request);
    });
}

QString renameVariableName()
{
    return VariableEdits::tr("Rename Variable");
}

// What a rename writes into one ruleset.
struct RenameChange
{
    CSSRulesetPtr ruleset;
    QList<std::pair<qsizetype, CSSProperty>> declarations; // index, new texts
    std::optional<QString> rawBlock;
};

// A rename worked out in one pass over the file, before anything changes:
// what it writes, and per changed ruleset what its undo needs.
struct RenamePlan
{
    QList<RenameChange> changes;
    QList<RenamedRuleset> undoRecords;
};

// Adds to plan what renaming oldName to newName changes in ruleset: the
// declarations named oldName, the values and the raw block that refer to it.
void planRulesetRename(RenamePlan &plan, const CSSRulesetPtr &ruleset, const QString &oldName, const QString &newName)
{
    RenameChange change{ruleset, {}, std::nullopt};
    RenamedRuleset record{ruleset, {}, std::nullopt, std::nullopt};
    // A declaration that holds no copy of the name neither is the variable
    // nor refers to it.
    const bool mentioned = ruleset->anyDeclaration(
        [&oldName](auto name, auto value) { return name.contains(oldName) || value.contains(oldName); });
    const QList<CSSProperty> properties = mentioned ? ruleset->properties() : QList<CSSProperty>();
    for (qsizetype i = 0; i < properties.size(); ++i) {
        const CSSProperty &property = properties[i];
        const bool renames = property.name == oldName;
        std::optional<QString> value = renameReferences(property.value, oldName, newName);
        if (!renames && !value)
            continue;
        CSSProperty updated = property;
        RenamedDeclaration renamed{property.id, {}, {}, std::nullopt, std::nullopt};
        if (renames) {
            updated.name = newName;
            renamed.oldName = property.name;
        }
        if (value) {
            updated.value = std::move(*value);
            renamed.oldValue = property.value;
        }
        renamed.writtenName = updated.name;
        renamed.writtenValue = updated.value;
        change.declarations.append({i, std::move(updated)});
        record.declarations.append(std::move(renamed));
    }
    if (const std::optional<QString> &raw = ruleset->rawBlock()) {
        change.rawBlock = renameReferences(*raw, oldName, newName);
        if (change.rawBlock) {
            record.oldRawBlock = *raw;
            record.writtenRawBlock = change.rawBlock;
        }
    }
    if (!change.declarations.isEmpty() || change.rawBlock) {
        plan.changes.append(std::move(change));
        plan.undoRecords.append(std::move(record));
    }
}

RenamePlan planRename(const CSSFile &file, const QString &oldName, const QString &newName)
{
    RenamePlan plan;
    for (const CSSRulesetPtr &ruleset : file.rulesets())
        planRulesetRename(plan, ruleset, oldName, newName);
    return plan;
}

void applyRename(QList<RenameChange> &changes)
{
    for (RenameChange &change : changes) {
        if (!change.declarations.isEmpty()) {
            change.ruleset->modifyProperties([&change](QList<CSSProperty> &properties) {
                for (auto &[index, updated] : change.declarations)
                    properties[index] = std::move(updated);
            });
        }
        if (change.rawBlock)
            change.ruleset->setRawBlock(std::move(change.rawBlock));
    }
}

// Each ruleset a rename changed, with the places of the declarations it
// wrote (see placesOfWritten()), in the order of records; nullopt when any
// ruleset is gone from file or holds something else than the rename wrote.
using RenameTargets = QList<std::pair<CSSRulesetPtr, QList<qsizetype>>>;
std::optional<RenameTargets> renameTargets(const CSSFile &file, const QList<RenamedRuleset> &records)
{
    RenameTargets targets;
    for (const RenamedRuleset &record : records) {
        const CSSRulesetPtr ruleset = record.ruleset.lock();
        if (!ruleset || !file.rulesets().contains(ruleset)
            || (record.writtenRawBlock && ruleset->rawBlock() != record.writtenRawBlock))
            return std::nullopt;
        std::optional<QList<qsizetype>> places = record.declarations.isEmpty()
            ? QList<qsizetype>()
            : placesOfWritten(ruleset->properties(), record.declarations);
        if (!places)
            return std::nullopt;
        targets.append({ruleset, std::move(*places)});
    }
    return targets;
}

// Gives every declaration and raw block a rename wrote its old text back.
void restoreRenamed(const QList<RenamedRuleset> &records, const RenameTargets &targets)
{
    for (qsizetype r = 0; r < records.size(); ++r) {
        const RenamedRuleset &record = records[r];
        const auto &[ruleset, places] = targets[r];
        if (!record.declarations.isEmpty()) {
            ruleset->modifyProperties([&record, &places = places](QList<CSSProperty> &properties) {
                for (qsizetype d = 0; d < record.declarations.size(); ++d) {
                    const RenamedDeclaration &renamed = record.declarations[d];
                    CSSProperty &property = properties[places[d]];
                    if (renamed.oldName)
                        property.name = *renamed.oldName;
                    if (renamed.oldValue)
                        property.value = *renamed.oldValue;
                }
            });
        }
        if (record.oldRawBlock)
            ruleset->setRawBlock(record.oldRawBlock);
    }
}

// The rename's step, taken back by what it wrote, whole or not at all: a
// declaration it renamed that holds something else now refuses the step,
// and with it the file's older steps, which would build on it.
void registerRenameUndo(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile, QList<RenamedRuleset> records,
                        const QPointer<workspace::Workspace> &workspace)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager, weakFile, records = std::move(records), workspace] {
        const CSSFilePtr target = weakFile.lock();
        if (!target)
            return;
        const std::optional<RenameTargets> targets = renameTargets(*target, records);
        if (!targets) {
            manager->removeAllActions(target.get());
            reportRefusedUndo(renameVariableName(), workspace ? workspace->window() : nullptr);
            return;
        }
        restoreRenamed(records, *targets);
        target->markChanged();
    });
    manager->setActionName(renameVariableName());
}

} // namespace

VariableEdits::VariableEdits(CSSFilePtr file, platform::UndoManager *undoManager, workspace::Workspace *workspace)
    : m_file(std::move(file))
    , m_undoManager(undoManager)
    , m_workspace(workspace)
{
    Q_ASSERT(m_file);
}

EditResult VariableEdits::updateVariable(const DeclarationId &propertyId, const RulesetId &rulesetId,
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
        const CSSFileWeakPtr weakFile = m_file;
        const CSSRulesetWeakPtr weakRuleset = found->ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, propertyId, old] {
            const CSSRulesetPtr ruleset = weakRuleset.lock();
            const CSSFilePtr file = weakFile.lock();
            if (!ruleset || !file)
                return;
            const qsizetype index = ruleset->indexOfProperty(propertyId);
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

EditResult VariableEdits::renameVariable(const DeclarationId &propertyId, const RulesetId &rulesetId,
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

    RenamePlan plan = planRename(*m_file, oldName, newName);
    if (platform::UndoManager *manager = m_undoManager)
        registerRenameUndo(manager, m_file, std::move(plan.undoRecords), m_workspace);
    applyRename(plan.changes);
    m_file->markChanged();
    return EditResult::Accepted;
}

std::optional<DeclarationId> VariableEdits::duplicateVariable(const DeclarationId &propertyId,
                                                              const RulesetId &rulesetId)
{
    const std::optional<Found> found = lookUp(*m_file, rulesetId, propertyId);
    if (!found)
        return std::nullopt;
    const CSSProperty source = found->ruleset->propertyAt(found->index);
    const CSSProperty copy(source.name + QStringLiteral("-copy"), source.value);
    const DeclarationId copyId = copy.id;

    if (platform::UndoManager *manager = m_undoManager) {
        const CSSFileWeakPtr weakFile = m_file;
        const CSSRulesetWeakPtr weakRuleset = found->ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, copyId] {
            if (const CSSRulesetPtr ruleset = weakRuleset.lock(); ruleset && ruleset->indexOfProperty(copyId) >= 0) {
                ruleset->modifyProperties([&copyId](QList<CSSProperty> &properties) {
                    properties.removeIf([&copyId](const CSSProperty &p) { return p.id == copyId; });
                });
            }
            if (const CSSFilePtr file = weakFile.lock())
                file->markChanged();
        });
        manager->setActionName(tr("Duplicate Variable"));
    }
    insertProperty(*found->ruleset, found->index + 1, copy);
    m_file->markChanged();
    return copyId;
}

void VariableEdits::deleteVariable(const DeclarationId &propertyId, const RulesetId &rulesetId)
{
    const std::optional<Found> found = lookUp(*m_file, rulesetId, propertyId);
    if (!found)
        return;
    const CSSProperty removed = found->ruleset->propertyAt(found->index);
    const qsizetype index = found->index;

    if (platform::UndoManager *manager = m_undoManager) {
        const CSSFileWeakPtr weakFile = m_file;
        const CSSRulesetWeakPtr weakRuleset = found->ruleset;
        manager->registerUndo(m_file.get(), [weakFile, weakRuleset, removed, index] {
            const CSSRulesetPtr ruleset = weakRuleset.lock();
            const CSSFilePtr file = weakFile.lock();
            // Never a second copy of a declaration that is back already.
            if (!ruleset || !file || ruleset->indexOfProperty(removed.id) >= 0)
                return;
            insertProperty(*ruleset, index, removed);
            file->markChanged();
        });
        manager->setActionName(tr("Delete Variable"));
    }
    if (workspace::Workspace *workspace = m_workspace;
        workspace && workspace->selectedVariablePropertyId() == propertyId) {
        workspace->setSelectedVariablePropertyId(std::nullopt);
        workspace->setSelectedVariableRulesetId(std::nullopt);
    }
    removeProperty(*found->ruleset, index);
    m_file->markChanged();
}

void VariableEdits::moveVariable(const DeclarationId &source, const std::optional<DeclarationId> &before)
{
    platform::UndoManager *manager = m_undoManager;
    if (!manager)
        return;
    const std::optional<Found> found = findAnywhere(*m_file, source);
    if (!found)
        return;
    if (before == nextVariable(*m_file, source) || before == source)
        return;

    const Place origin = placeOf(*found);
    const CSSProperty moved = found->ruleset->propertyAt(found->index);
    removeProperty(*found->ruleset, found->index);
    const std::optional<Found> anchor = before ? findAnywhere(*m_file, *before) : std::nullopt;
    if (anchor) {
        insertProperty(*anchor->ruleset, anchor->index, moved);
    } else {
        const CSSRulesetPtr end = endRuleset(*m_file, found->ruleset);
        insertProperty(*end, end->propertyCount(), moved);
    }
    m_file->markChanged();
    registerMoveBack(manager, m_file, source, origin);
}

} // namespace velorin::variables
