#pragma once

#include "tabs/TabViews.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

namespace velorin::canvas {

class CanvasController;
class CanvasToolBar;
class CanvasKeyFilter;
class MediaQuerySheet;
class NewRulesetSheet;
class NewVariableSheet;
class NodeCanvasView;

// How the frame makes the view of the variables tab, which lives in a
// library above the canvas. The variables tab reads and writes what it
// needs (the file, undo manager, workspace, filter text, scroll request and
// collapsed groups) through its own controller, which works on this one's
// state and is attached to it as its VariableCommands.
using VariablesTabFactory = std::function<QWidget *(CanvasController *controller, QWidget *parent)>;

// The editor area of a window: the content of the current tab (the card
// column or empty-file screen on the Rulesets tab, the variables tab, the code
// tab), the sheets the canvas presents over its window, its keyboard, and
// its part of the window's tool bar. All state is the controller's; the
// frame shows it and forwards what the user does.
//
// The variables and code tabs are made afresh each time their tab is shown
// and destroyed when it is left (after the controller has read the code
// tab's caret); without a factory a tab shows an empty placeholder. The
// code tab is given its inputs when it is made and again whenever the file,
// the focused ruleset or the caret target changes. A newly shown tab fades
// in over 150 ms; it takes input from the start.
//
// A sheet is presented, window-modal, while the controller's state asks
// for it and the frame is on screen (also when that was asked before the
// frame appeared), and goes when the state no longer asks for it; its
// buttons and keys only report to the controller.
class CanvasFrame : public QWidget
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the frame.
    explicit CanvasFrame(CanvasController *controller, QWidget *parent = nullptr);
    ~CanvasFrame() override;

    void setVariablesTabFactory(VariablesTabFactory factory);
    void setCodeTabFactory(tabs::CodeTabFactory factory);

    CanvasController *controller() const { return m_controller; }
    NodeCanvasView *nodeCanvas() const { return m_nodes; }
    // The view of the variables or code tab while one is shown, else null.
    QWidget *tabView() const { return m_tabView; }
    tabs::CodeTabView *codeTab() const { return dynamic_cast<tabs::CodeTabView *>(m_tabView.data()); }
    // The canvas's tool bar items, to be placed in the window's tool bar
    // (which then holds it); the frame deletes it when it goes.
    CanvasToolBar *toolBar() const;

    // Puts the keyboard focus into the current tab's view: its first control
    // that Tab reaches (the cards, the variables list, the code).
    void focusTabContent();

    // The sheets while they are presented, else null.
    NewRulesetSheet *newRulesetSheet() const;
    NewVariableSheet *newVariableSheet() const;
    MediaQuerySheet *mediaQuerySheet() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void syncTab();
    void rebuildTabView();
    void syncCodeInputs();
    void syncSheets();

    CanvasController *m_controller; // not owned
    QStackedLayout *m_stack = nullptr;
    NodeCanvasView *m_nodes = nullptr; // owned (child)
    QPointer<QWidget> m_tabView;       // owned (child)
    std::optional<int> m_tabViewTab;   // the tab m_tabView shows
    QPointer<CanvasToolBar> m_toolBar; // owned, see toolBar()
    CanvasKeyFilter *m_keys = nullptr; // owned (child)
    VariablesTabFactory m_variablesFactory;
    tabs::CodeTabFactory m_codeFactory;
    tabs::CodeTabInputs m_codeInputs; // as last handed to the code tab

    QPointer<NewRulesetSheet> m_newRulesetSheet; // owned (children of the window)
    QPointer<NewVariableSheet> m_newVariableSheet;
    QPointer<MediaQuerySheet> m_mediaQuerySheet;
};

} // namespace velorin::canvas
