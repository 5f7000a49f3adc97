#include "CardListModel.h"

#include "CanvasController.h"

#include "model/ModelRevision.h"
#include "platform/MainQueue.h"
#include "platform/Text.h"
#include "workspace/Workspace.h"

#include <utility>

namespace velorin::canvas {

CardListModel::CardListModel(CanvasController *controller, QObject *parent)
    : QAbstractListModel(parent)
    , m_controller(controller)
{
    // The workspace relays its selected file's changes, which every edit
    // of the file or of one of its rulesets ends in (through markChanged()).
    connect(m_controller->workspace(), &workspace::Workspace::changed, this, &CardListModel::scheduleUpdate);
    connect(m_controller, &CanvasController::stateChanged, this, &CardListModel::scheduleUpdate);
    update();
}

int CardListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_order.list.size());
}

QVariant CardListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const model::CSSRulesetPtr &ruleset = m_order.list[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return ruleset->selector();
    case IdRole:
        return QVariant::fromValue(ruleset->id());
    case ExtraIndentRole:
        return m_order.mediaChildIds.contains(ruleset->id()) ? 1 : 0;
    default:
        return {};
    }
}

bool CardListModel::isFollower(int row) const
{
    return row >= 0 && row < m_order.list.size() && m_order.mediaChildIds.contains(m_order.list[row]->id());
}

int CardListModel::rowOf(const model::RulesetId &id) const
{
    // A keystroke in the filter that resets a long list seldom asks any;
    // the cards shown again after another tab ask for the caret's, and a
    // click or a key for a few near it.
    return int(m_rows.placeOf(id, m_order.list.size(), [this](qsizetype row) { return m_order.list[row]->id(); }));
}

void CardListModel::setFollowing(bool following)
{
    if (m_following == following)
        return;
    m_following = following;
    if (following && std::exchange(m_missedUpdate, false))
        update();
}

void CardListModel::scheduleUpdate()
{
    if (!m_following) {
        m_missedUpdate = true;
        return;
    }
    if (m_updatePending)
        return;
    m_updatePending = true;
    platform::postToMain(this, [this] { update(); });
}

void CardListModel::update()
{
    m_updatePending = false;
    if (!m_following) {
        // A turn asked for before the cards went out of sight.
        m_missedUpdate = true;
        return;
    }
    const model::CSSFilePtr &file = m_controller->file();
    const model::CSSRulesetPtr &pending = m_controller->pendingRuleset();
    const QString &searchText = m_controller->state().searchText;
    // Without a search the rows follow the file's outline alone, which most
    // edits leave as it is; a search also looks at declarations.
    const bool searching = !platform::trimmedSpaces(searchText).isEmpty();
    Key key{file.get(), searching ? model::modelRevision() : model::outlineRevision(), searchText, pending.get()};
    const quint64 dataRevision = std::exchange(m_dataRevision, model::modelRevision());
    if (m_key == key) {
        if (dataRevision != m_dataRevision && !m_order.list.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_order.list.size()) - 1));
        Q_EMIT updated();
        return;
    }
    m_key = std::move(key);

    DisplayOrder order = m_controller->shownRulesets();
    bool fileEmpty = !pending;
    if (file && fileEmpty) {
        for (const model::CSSRulesetPtr &ruleset : file->rulesets()) {
            if (!ruleset->hasRawBlock()) {
                fileEmpty = false;
                break;
            }
        }
    }
    m_fileEmpty = fileEmpty;

    const bool sameRows = order.list == m_order.list && order.mediaChildIds == m_order.mediaChildIds;
    if (sameRows) {
        if (!m_order.list.isEmpty())
            Q_EMIT dataChanged(index(0), index(int(m_order.list.size()) - 1));
    } else {
        beginResetModel();
        m_order = std::move(order);
        m_rows.forget();
        endResetModel();
    }
    Q_EMIT updated();
}

} // namespace velorin::canvas
