#pragma once

#include "VariableList.h"
#include "VariablesListModel.h"

#include "model/CSSFile.h"

#include <QWidget>

#include <memory>

class QStackedWidget;

namespace velorin::variables {

class VariablesController;
class VariablesEmptyState;
class VariablesListView;

// The variables tab: every custom property of the canvas's file grouped by
// the ruleset that declares it, or, when the file declares none, a screen
// that says so and offers to start one.
//
// The panel keeps no data of its own: it reads the file, the search text
// ("variableSearchText"), the collapsed groups and the scroll request from
// the controller, and derives its lists again whenever one of them changed
// (coalesced to the next turn of the event loop). The frame makes a new
// panel for each visit to the tab, so rename and drag state start afresh.
//
// A file of hundreds of thousands of variables is derived a slice of a few
// milliseconds at a time, one slice per turn of the event loop, so that the
// tab paints at once and the window answers while it fills. A list shown
// whole stays as it is until the new one is whole too; a list still filling
// shows each slice as it comes. A change while deriving starts the
// derivation again; the rows shown stay until the new one has as many.
//
// A scroll request (CanvasState::variableScrollToPropertyId) is taken as
// soon as the panel shows its list with it set: the panel clears it and,
// 50 ms later, brings the variable's row to the centre if the list shows
// it then (a collapsed or filtered-out variable is not revealed).
class VariablesPanel : public QWidget
{
    Q_OBJECT

public:
    // How a list fills: a first slice of firstSliceMs when the panel
    // refreshes, then a slice of sliceMs per turn of the event loop. While
    // the list shows nothing yet (the tab opening), the first slice ends
    // once it has the rows of a screen and has read for firstScreenMs: a
    // file read whole sooner comes in one turn, a larger one is shown at
    // the cost of its first screen. Tests bound the rulesets a slice reads
    // (0: no bound) and hold the fill after its first slice until the pacing
    // lets it go on, to look at a list still filling however quick the
    // machine.
    struct FillPacing
    {
        int firstSliceMs = 8;
        int sliceMs = 2;
        qsizetype rulesetsPerSlice = 0;
        bool holdAfterFirstSlice = false;
        int firstScreenMs = 2;
    };
    // For every panel, from its next slice on.
    static void setFillPacing(const FillPacing &pacing);

    // controller: not owned; must outlive the panel.
    explicit VariablesPanel(VariablesController *controller, QWidget *parent = nullptr);
    ~VariablesPanel() override;

    // Applies at once what waits for the next turn of the event loop, the
    // rest of a list being filled included.
    void refreshNow();
    // Whether the list still fills in on later turns.
    bool isFilling() const { return m_derivation != nullptr; }

    bool isShowingEmptyState() const;
    VariablesEmptyState *emptyState() const { return m_emptyState; }
    VariablesListView *listView() const { return m_list; }

private:
    void scheduleRefresh();
    void refresh();
    // Starts deriving the lists afresh; what is shown stays for now.
    void startDerivation();
    // Derives until deadline and shows what is due; posts the next slice
    // while the derivation is not complete.
    // first: the slice a refresh begins with.
    void deriveSlice(QDeadlineTimer deadline, qsizetype mostRulesets = std::numeric_limits<qsizetype>::max(),
                     std::optional<VariableListDerivation::EnoughRows> enough = std::nullopt, bool first = false);
    // Posts the next slice of the derivation under way.
    void scheduleSlice();
    void followFile(const model::CSSFilePtr &file);
    void serveScrollRequest();

    VariablesController *m_controller; // not owned
    QStackedWidget *m_stack;           // owned (child), as are the pages
    VariablesEmptyState *m_emptyState;
    VariablesListView *m_list;

    std::weak_ptr<model::CSSFile> m_file;
    QMetaObject::Connection m_fileConnection;
    bool m_refreshPending = false;

    std::unique_ptr<VariableListDerivation> m_derivation; // null when the lists shown are up to date
    quint64 m_generation = 0;                             // of m_derivation, for its posted slices
    QString m_query;                                      // the derivation's
    VariableRows m_pending;                               // derived, not shown yet
    ListBeginning m_pendingBeginning;                     // whether the rows shown begin m_pending's
    bool m_appending = false;                             // the list shows what m_derivation derived so far
    bool m_reserved = false;                              // the list has room for all m_derivation may give
    bool m_filledOnce = false;                            // a derivation was shown whole
};

} // namespace velorin::variables
