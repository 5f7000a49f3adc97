#include "CodeEditHistory.h"

#include "RulesetContent.h"

#include "model/CSSRuleset.h"
#include "model/ModelRevision.h"
#include "platform/Lists.h"
#include "platform/Parallel.h"
#include "platform/UndoManager.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace velorin::code {

using model::CSSFile;
using model::CSSFilePtr;
using model::CSSFileWeakPtr;
using model::CSSRuleset;
using model::CSSRulesetList;
using model::CSSRulesetPtr;

namespace {

// The parts of a file a reading of its code writes: the ruleset list, the
// comments around the rules, and the content of the rulesets named.
struct FileState
{
    CSSRulesetList rulesets;
    QStringList headerComments;
    QStringList trailerComments;
    QHash<model::RulesetId, std::pair<CSSRulesetPtr, RulesetContent>> contents;

    // The state of file now, with the content of the same rulesets as like.
    static FileState of(const CSSFile &file, const FileState &like)
    {
        FileState state{file.rulesets(), file.headerComments(), file.trailerComments(), {}};
        state.contents.reserve(like.contents.size());
        for (auto it = like.contents.cbegin(); it != like.contents.cend(); ++it)
            state.contents.insert(it.key(), {it->first, RulesetContent::of(*it->first)});
        return state;
    }

    void applyTo(CSSFile &file) const
    {
        for (const auto &[ruleset, content] : std::as_const(contents))
            content.applyTo(*ruleset);
        file.setHeaderComments(headerComments);
        file.setTrailerComments(trailerComments);
        file.setRulesets(rulesets);
        file.markChanged();
    }
};

QString editCodeName()
{
    return QCoreApplication::translate("velorin::code::CodeEditHistory", "Edit Code");
}

void registerSwap(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile, FileState state);

// The step's run: puts state into the file and registers the step that
// puts back what was there, under the same name.
void swapIn(const QPointer<platform::UndoManager> &manager, const CSSFileWeakPtr &weakFile, const FileState &state)
{
    const CSSFilePtr target = weakFile.lock();
    if (!target || !manager)
        return;
    FileState current = FileState::of(*target, state);
    state.applyTo(*target);
    registerSwap(manager, weakFile, std::move(current));
}

void registerSwap(platform::UndoManager *manager, const CSSFileWeakPtr &weakFile, FileState state)
{
    const CSSFilePtr file = weakFile.lock();
    if (!file)
        return;
    manager->registerUndo(file.get(), [manager = QPointer(manager), weakFile, state = std::move(state)] {
        swapIn(manager, weakFile, state);
    });
    manager->setActionName(editCodeName());
}

} // namespace

// What one visit changed: the file as it was before its first merge, the
// content of each kept ruleset taken just before a merge first wrote it.
struct CodeEditHistory::Visit
{
    CSSFileWeakPtr file;
    FileState before;
    bool open = true;

    // Where ruleset stands in before.rulesets, or -1 when the visit brought
    // it in. A visit mostly writes a few rulesets near each other: for a
    // large file, an index of every ruleset took five times as long to make
    // as the rest of the first key's merge.
    qsizetype placeOf(const CSSRuleset *ruleset);

private:
    platform::NearbyPlaces<const CSSRuleset *> m_places;
    // Rulesets not in before.rulesets. Never will be: that list keeps its
    // rulesets, so no other ruleset takes one of their addresses.
    QSet<const CSSRuleset *> m_broughtIn;
};

qsizetype CodeEditHistory::Visit::placeOf(const CSSRuleset *ruleset)
{
    if (m_broughtIn.contains(ruleset))
        return -1;
    const CSSRulesetList &list = before.rulesets;
    const qsizetype place = m_places.placeOf(ruleset, list.size(), [&list](qsizetype i) { return list[i].get(); });
    if (place < 0)
        m_broughtIn.insert(ruleset);
    return place;
}

CodeEditHistory::CodeEditHistory(platform::UndoManager *undoManager)
    : m_undoManager(undoManager)
{
}

CodeEditHistory::~CodeEditHistory()
{
    close();
}

void CodeEditHistory::setUndoManager(platform::UndoManager *undoManager)
{
    if (undoManager == m_undoManager)
        return;
    close();
    m_undoManager = undoManager;
}

BeforeChange CodeEditHistory::beforeMerge(const CSSFilePtr &file)
{
    platform::UndoManager *manager = m_undoManager;
    if (!manager || !file)
        return {};
    if (m_open && (!m_open->open || m_open->file.lock() != file))
        close();
    if (!m_open) {
        auto visit = std::make_shared<Visit>();
        visit->file = file;
        visit->before = FileState{listBefore(file), file->headerComments(), file->trailerComments(), {}};
        const CSSFileWeakPtr weakFile = file;
        // The step reads the visit when it runs: the merges after this one
        // add what they change to it meanwhile.
        manager->registerUndo(file.get(), [manager = QPointer(manager), weakFile, visit] {
            visit->open = false;
            swapIn(manager, weakFile, visit->before);
        });
        manager->setActionName(editCodeName());
        m_open = std::move(visit);
    }
    const std::shared_ptr<Visit> visit = m_open;
    return [visit](const CSSRuleset &ruleset) {
        if (!visit->open || visit->before.contents.contains(ruleset.id()))
            return;
        // A ruleset the visit itself brought in has no earlier content.
        const qsizetype place = visit->placeOf(&ruleset);
        if (place >= 0)
            visit->before.contents.insert(ruleset.id(),
                                          {visit->before.rulesets.at(place), RulesetContent::of(ruleset)});
    };
}

void CodeEditHistory::prepareVisit(const CSSFilePtr &file)
{
    m_prepared.reset();
    // A short list is copied on the key in less time than a thread starts.
    constexpr qsizetype LongList = 10'000;
    if (!m_undoManager || !file || file->rulesets().size() < LongList || (m_open && m_open->open))
        return;
    // The list shared, read on the other thread: a write of the file's list
    // meanwhile makes that one a list of its own, and this copy stale.
    QFuture<CSSRulesetList> copy = QtConcurrent::run(&platform::backgroundPool(), [list = file->rulesets()] {
        platform::giveWayToMainThread();
        return CSSRulesetList(list.cbegin(), list.cend());
    });
    m_prepared = Prepared{file, model::modelRevision(), std::move(copy)};
}

CSSRulesetList CodeEditHistory::listBefore(const CSSFilePtr &file)
{
    std::optional<Prepared> prepared = std::exchange(m_prepared, std::nullopt);
    if (!prepared || prepared->file.lock() != file || prepared->modelRevision != model::modelRevision()
        || !prepared->copy.isFinished()) {
        return file->rulesets();
    }
    CSSRulesetList copy = prepared->copy.takeResult();
    Q_ASSERT(copy == file->rulesets());
    return copy;
}

bool CodeEditHistory::keepsBeforeMerge(const CSSFilePtr &file, const model::RulesetId &id) const
{
    if (!m_undoManager || !file)
        return false;
    const bool opensStep = !m_open || !m_open->open || m_open->file.lock() != file;
    return opensStep || !m_open->before.contents.contains(id);
}

bool CodeEditHistory::isStepRunning() const
{
    return m_undoManager && (m_undoManager->isUndoing() || m_undoManager->isRedoing());
}

void CodeEditHistory::close()
{
    if (m_open)
        m_open->open = false;
    m_open.reset();
    m_prepared.reset();
}

} // namespace velorin::code
