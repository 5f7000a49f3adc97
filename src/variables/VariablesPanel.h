#pragma once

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
// A scroll request (CanvasState::variableScrollToPropertyId) is taken as
// soon as the panel shows its list with it set: the panel clears it and,
// 50 ms later, brings the variable's row to the centre if the list shows
// it then (a collapsed or filtered-out variable is not revealed).
class VariablesPanel : public QWidget
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the panel.
    explicit VariablesPanel(VariablesController *controller, QWidget *parent = nullptr);
    ~VariablesPanel() override;

    // Applies at once what waits for the next turn of the event loop.
    void refreshNow();

    bool isShowingEmptyState() const;
    VariablesEmptyState *emptyState() const { return m_emptyState; }
    VariablesListView *listView() const { return m_list; }

private:
    void scheduleRefresh();
    void refresh();
    void followFile(const model::CSSFilePtr &file);
    void serveScrollRequest();

    VariablesController *m_controller; // not owned
    QStackedWidget *m_stack;           // owned (child), as are the pages
    VariablesEmptyState *m_emptyState;
    VariablesListView *m_list;

    std::weak_ptr<model::CSSFile> m_file;
    QMetaObject::Connection m_fileConnection;
    bool m_refreshPending = false;
};

} // namespace velorin::variables
