#pragma once

#include "DisplayOrder.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"
#include "platform/Lists.h"

#include <QAbstractListModel>

#include <optional>

namespace velorin::canvas {

class CanvasController;

// The cards of the Rulesets tab: one row per shown ruleset (the filtered
// rulesets in display order, see CanvasController::shownRulesets()).
//
// It follows the controller's file, filter and pending ruleset, and every
// change of the model, recomputing on the next turn of the event loop at
// most once however many changes came in that turn. A recomputation that
// leaves the same rulesets in the same order only reports the rows' data
// as changed; any other resets the model.
class CardListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1, // model::RulesetId
        ExtraIndentRole,           // int: 1 for a ruleset placed after its base
    };

    // controller: not owned; must outlive the model.
    explicit CardListModel(CanvasController *controller, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    // Display: the selector as stored.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The rulesets of the rows, in order. The rulesets stay alive while
    // listed here, also after they left the file, until the next update.
    const model::CSSRulesetList &rulesets() const { return m_order.list; }
    bool isFollower(int row) const;
    // The row of ruleset id, or -1.
    int rowOf(const model::RulesetId &id) const;
    // The file has nothing to show as a card, whatever the filter: no
    // ruleset but raw at-rule blocks, and no ruleset being named inline.
    bool isFileEmpty() const { return m_fileEmpty; }

    // Recomputes now when something changed since the last time; tests and
    // benchmarks call it instead of waiting a turn.
    void update();
    bool isUpdatePending() const { return m_updatePending; }

    // While the cards are out of sight (another tab shown), changes are only
    // noted: ordering every ruleset of a large file again on each key typed
    // on the code tab would cost what the file's size does. Following again
    // recomputes at once when anything changed meanwhile.
    void setFollowing(bool following);
    bool isFollowing() const { return m_following; }

Q_SIGNALS:
    // After every update that ran, changed or not.
    void updated();

private:
    void scheduleUpdate();

    struct Key
    {
        const void *file = nullptr;
        quint64 revision = 0;
        QString searchText;
        const void *pending = nullptr;
        friend bool operator==(const Key &, const Key &) = default;
    };

    CanvasController *m_controller; // not owned
    DisplayOrder m_order;
    // Where the rulesets of m_order stand, found on demand.
    mutable platform::NearbyPlaces<model::RulesetId> m_rows;
    std::optional<Key> m_key;
    quint64 m_dataRevision = 0; // the model's, when the rows last showed it
    bool m_fileEmpty = true;
    bool m_updatePending = false;
    bool m_following = true;
    bool m_missedUpdate = false; // asked for while not following
};

} // namespace velorin::canvas
