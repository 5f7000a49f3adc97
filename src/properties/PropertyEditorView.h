#pragma once

#include "PropertyEditorController.h"
#include "ValueEditorHooks.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QToolButton;

namespace velorin::platform {
class UndoManager;
}

namespace velorin::workspace {
class Workspace;
}

namespace velorin::properties {

class PropertyListView;
class WrappedTitle;

// The property panel beside the canvas: a header (the shown ruleset's
// selector and its number of declarations, or the number of selected
// rulesets), the list of declarations, and a bottom bar with "Add Property"
// and "Sort Alphabetically". It follows the workspace's selection through
// its controller, which holds the panel's state and makes every edit.
//
// The selector is edited in the header: a click on it (or the canvas's
// request to focus the panel) turns it into a field that takes the focus
// 50 ms later; Return renames, Escape leaves it, Tab renames and opens the
// first row's name. Return and Tab leave the keyboard on the title.
//
// A text the panel refuses (see PropertyEditorController::textRefused())
// is answered with its reason under its field, or, where the field has
// closed with the old text back, under the title or the row.
class PropertyEditorView : public QWidget
{
    Q_OBJECT

public:
    // workspace: not owned, outlives the panel. undoManager: the window's,
    // not owned; may be null (edits then register no steps).
    PropertyEditorView(workspace::Workspace *workspace, platform::UndoManager *undoManager, QWidget *parent = nullptr);
    ~PropertyEditorView() override;

    PropertyEditorController *controller() const { return m_controller; }
    PropertyListView *listView() const { return m_list; }

    void setValueEditorHooks(const ValueEditorHooks &hooks);
    // Shows the media-query sheet of the shown ruleset while the controller
    // asks for it (the sheet applies or cancels through the controller).
    // Without one the request is cancelled at once.
    using MediaQuerySheetPresenter = std::function<void(PropertyEditorController *controller, QWidget *panel)>;
    void setMediaQuerySheetPresenter(MediaQuerySheetPresenter presenter) { m_presentSheet = std::move(presenter); }

    WrappedTitle *title() const { return m_title; }
    QLineEdit *selectorField() const { return m_selectorField; }
    QLabel *countLabel() const { return m_count; }
    QToolButton *addButton() const { return m_addButton; }
    QToolButton *sortButton() const { return m_sortButton; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void refresh();
    void watchRuleset();
    void releaseFocus();
    void focusSelectorField();
    // Says why a typed text was not taken, under the field that holds it or,
    // once the field has closed, under what shows the old text.
    void tellRefusal(const RefusedText &refused);
    void applyLook();

    PropertyEditorController *m_controller = nullptr; // owned (child)
    PropertyListView *m_list = nullptr;               // owned (child), as are the rest
    QWidget *m_header = nullptr;
    WrappedTitle *m_title = nullptr;
    QLineEdit *m_selectorField = nullptr;
    QLabel *m_count = nullptr;
    QToolButton *m_addButton = nullptr;
    QToolButton *m_sortButton = nullptr;
    MediaQuerySheetPresenter m_presentSheet;
    bool m_sheetPresented = false;
    bool m_lookReady = false;
    QMetaObject::Connection m_rulesetConnection;
    std::weak_ptr<model::CSSRuleset> m_watchedRuleset;
};

} // namespace velorin::properties
