#pragma once

#include "workspace/CanvasTab.h"

#include <QWidget>

class QAbstractButton;
class QToolButton;

namespace velorin::canvas {

class CanvasController;
class ToolbarTextField;

// The canvas's part of the window tool bar: the tab buttons "Rulesets",
// "Variables" and "Code" in the middle, and at the trailing end the current
// tab's filter field (while there is something to filter) and add button;
// nothing there on the code tab. Empty while no file is shown.
//
// The filter fields are bound to the canvas's filter texts and focus flags;
// each tab keeps its own text, also while its field is away.
//
// Assistive technology reads the tab buttons as page tabs named by their
// titles (the shown one selected), in a page tab list "Tabs", the filter
// fields as "Filter Rulesets" and "Filter Variables", and the add button as
// the command it runs on the current tab ("New Ruleset", "New Variable").
class CanvasToolBar : public QWidget
{
    Q_OBJECT

public:
    // controller: not owned; must outlive the tool bar.
    explicit CanvasToolBar(CanvasController *controller, QWidget *parent = nullptr);

    // Makes QAccessible read the tab buttons as page tabs; once per
    // process, later calls do nothing. The constructor calls it.
    static void installAccessibility();

    QAbstractButton *tabButton(workspace::CanvasTab tab) const;
    ToolbarTextField *rulesetFilter() const { return m_rulesetFilter; }
    ToolbarTextField *variableFilter() const { return m_variableFilter; }
    QAbstractButton *rulesetClearButton() const;
    QAbstractButton *variableClearButton() const;
    QAbstractButton *addButton() const;

    // The trailing group as shown now, in order: "filter" for a filter
    // field, "add" for the add button.
    QStringList trailingItems() const;

    // Follows the shown tab and paints at once: a tab switch shows on
    // screen before the tab's content is built, which can take a while.
    void showTabNow();

Q_SIGNALS:
    // The keyboard goes to the tab's view: a tab button was clicked while
    // it did not have the keyboard (as the menu's tabs do), or Escape left a
    // filter field, which would otherwise leave the keyboard nowhere.
    void keyboardToContent();

protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct FilterGroup
    {
        QWidget *group = nullptr;
        ToolbarTextField *field = nullptr;
        QToolButton *clear = nullptr;
    };
    // name: what assistive technology calls the field.
    FilterGroup makeFilterGroup(const QString &placeholder, const QString &name);
    void refresh();
    void applyLook();
    void placeTabs();

    CanvasController *m_controller; // not owned
    QWidget *m_content = nullptr;   // owned (children), as are the rest
    QWidget *m_tabs = nullptr;      // outside the layout: placeTabs() places it
    QList<QAbstractButton *> m_tabButtons;
    FilterGroup m_rulesetGroup;
    FilterGroup m_variableGroup;
    ToolbarTextField *m_rulesetFilter = nullptr;
    ToolbarTextField *m_variableFilter = nullptr;
    QToolButton *m_add = nullptr;
    QList<QWidget *> m_icons;
};

} // namespace velorin::canvas
