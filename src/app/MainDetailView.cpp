/*
 * Lays out the canvas column and the property column side by side in a SplitView and keeps both in
 * step with one Workspace. Each column listens to Workspace::changed itself and picks a page of
 * its stacked widget from the current selection, while MainDetailView answers the same signal by
 * showing or folding the property pane. A tab change is also caught earlier, through
 * canvasTabChanging. Both columns follow one order when built: create the children, call
 * lookReady() to colour them, then call refresh(), because the workspace may already have a state
 * that no signal will announce.
 */
#include "MainDetailView.h"

#include "AppLook.h"
#include "SplitView.h"
#include "WelcomeView.h"
#include "canvas/CanvasFrame.h"
#include "canvas/MediaQuerySheet.h"
#include "code/CodeEditorView.h"
#include "look/ElidedTitle.h"
#include "pickers/PickerHooks.h"
#include "platform/UndoManager.h"
#include "properties/PropertyEditorController.h"
#include "properties/PropertyEditorView.h"
#include "variables/VariablesPanel.h"
#include "workspace/Workspace.h"
#include "look/Palette.h"
#include "look/Fonts.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace velorin::app {

namespace {

// The panel's width until the user or a hide gives it another.
constexpr int initialPanelWidth = 300;
// This and the panel's minimum below are the widths at scale 1. scaleMinimumWidths() starts from
// them on each call, so they must stay unscaled.
constexpr int minimumContentWidth = 400;
constexpr int minimumPanelWidth = 260;

// The property panel's media-query sheet, over the panel's window while the
// panel's controller asks for it.
void presentMediaQuerySheet(properties::PropertyEditorController *controller, QWidget *panel)
{
    // The sheet's parent is the panel's window, not the panel, so deleting the panel does not
    // delete the sheet. Its lifetime is tied to the controller by the connections below.
    auto *sheet = new canvas::MediaQuerySheet(controller->mediaQuerySheetEdits(), controller->existingMediaQueries(),
                                              panel->window());
    // Filled before textEdited is connected, so the first text is not sent back to the controller
    // as an edit.
    sheet->setText(controller->mediaQueryText());
    QObject::connect(sheet, &canvas::MediaQuerySheet::textEdited, controller,
                     &properties::PropertyEditorController::setMediaQueryText);
    // A refused commit leaves the sheet open and tells it so. After an accepted one nothing is
    // closed here: the handler of changed below does that once the controller no longer asks for
    // the sheet.
    QObject::connect(sheet, &canvas::MediaQuerySheet::commitRequested, controller, [controller, sheet] {
        if (!controller->commitMediaQuerySheet())
            sheet->tellRefused();
    });
    QObject::connect(sheet, &canvas::MediaQuerySheet::cancelRequested, controller,
                     &properties::PropertyEditorController::cancelMediaQuerySheet);
    // The sheet is the connection's context, so the handler goes when the sheet is destroyed.
    // deleteLater() waits for the event loop, and changed may be emitted again before then; the
    // isVisible() test keeps the closing branch from running a second time.
    QObject::connect(controller, &properties::PropertyEditorController::changed, sheet, [controller, sheet] {
        if (controller->showsMediaQuerySheet()) {
            sheet->setText(controller->mediaQueryText());
        } else if (sheet->isVisible()) {
            sheet->hide();
            sheet->deleteLater();
        }
    });
    // The handlers above hold a plain pointer to the controller, so the sheet must not stay behind
    // when the controller goes first.
    QObject::connect(controller, &QObject::destroyed, sheet, &QObject::deleteLater);
    sheet->open();
}

// The centre column: the selected file's name, "Edited" while it has unsaved
// changes, and its canvas; the welcome screen while no file is selected.
class ContentColumnView : public ThemedWidget
{
    Q_OBJECT

public:
    // The workspace is kept for refresh(); the two controllers are passed on to the canvas. The
    // variables controller is captured as a plain pointer in the tab factory, so it must live as
    // long as the canvas can ask for that tab.
    ContentColumnView(workspace::Workspace *workspace, canvas::CanvasController *canvasController,
                      variables::VariablesController *variablesController, QWidget *parent = nullptr)
        : ThemedWidget(parent)
        , m_workspace(workspace)
    {
        setObjectName(QStringLiteral("contentColumn"));
        setMinimumWidth(minimumContentWidth);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(this);
        layout->addWidget(m_stack);

        m_welcome = new WelcomeView(workspace, m_stack);
        m_stack->addWidget(m_welcome);

        m_editor = new QWidget(m_stack);
        auto *editorLayout = new QVBoxLayout(m_editor);
        editorLayout->setContentsMargins(0, 0, 0, 0);
        editorLayout->setSpacing(0);
        auto *header = new QWidget(m_editor);
        header->setObjectName(QStringLiteral("columnHeader"));
        auto *headerLayout = new QHBoxLayout(header);
        headerLayout->setContentsMargins(16, 8, 16, 8);
        headerLayout->setSpacing(8);
        // A long file name ends with an ellipsis rather than widen the column.
        m_title = new velorin::look::ElidedTitle(header);
        m_title->setObjectName(QStringLiteral("fileTitle"));
        m_title->setFont(velorin::look::systemFont(13, QFont::DemiBold));
        headerLayout->addWidget(m_title);
        m_edited = new QLabel(header);
        m_edited->setObjectName(QStringLiteral("editedLabel"));
        m_edited->setFont(velorin::look::systemFont(12));
        headerLayout->addWidget(m_edited);
        headerLayout->addStretch(1);
        editorLayout->addWidget(header);

        m_canvas = new canvas::CanvasFrame(canvasController, m_editor);
        // The canvas controller handed to the factory is ignored, since the panel works on the
        // captured variables controller. The panel gets the parent the canvas supplies, which then
        // owns it.
        m_canvas->setVariablesTabFactory([variablesController](canvas::CanvasController *, QWidget *parent) {
            return new variables::VariablesPanel(variablesController, parent);
        });
        m_canvas->setCodeTabFactory(code::codeTabFactory());
        // The stretch of 1 gives the canvas the height the header does not need.
        editorLayout->addWidget(m_canvas, 1);
        m_stack->addWidget(m_editor);

        connect(m_workspace, &workspace::Workspace::changed, this, &ContentColumnView::refresh);
        // applyLook() uses m_edited without a null check, so the label must exist by now. Calling
        // the virtual method here reaches this class's version because this class's own
        // constructor is running.
        lookReady();
        refresh();
    }

    // Valid for the column's whole life, also while the welcome page covers the editor page.
    canvas::CanvasFrame *canvasFrame() const { return m_canvas; }

private:
    void applyLook() override
    {
        appLook::setColor(m_edited, QPalette::WindowText, velorin::look::secondaryTextColor(palette()));
    }

    void refresh()
    {
        // Without a file the header keeps the last file's name and mark. They are out of sight on
        // the hidden page, and the next selection compares and replaces them.
        const model::CSSFilePtr &file = m_workspace->selectedFile();
        if (!file) {
            m_stack->setCurrentWidget(m_welcome);
            return;
        }
        m_stack->setCurrentWidget(m_editor);
        const QString name = file->name();
        if (m_title->text() != name)
            m_title->setText(name);
        // A file without unsaved changes gives an empty text; the label itself stays in the
        // header.
        const QString edited = file->hasUnsavedChanges() ? tr("Edited") : QString();
        if (m_edited->text() != edited)
            m_edited->setText(edited);
    }

    workspace::Workspace *m_workspace; // not owned
    QStackedWidget *m_stack = nullptr; // owned (child), as are the rest
    WelcomeView *m_welcome = nullptr;
    QWidget *m_editor = nullptr;
    velorin::look::ElidedTitle *m_title = nullptr;
    QLabel *m_edited = nullptr;
    canvas::CanvasFrame *m_canvas = nullptr;
};

// The property column: the selected ruleset's panel, or "Select a Node".
class DetailColumnView : public ThemedWidget
{
    Q_OBJECT

public:
    explicit DetailColumnView(workspace::Workspace *workspace, QWidget *parent = nullptr)
        : ThemedWidget(parent)
        , m_workspace(workspace)
    {
        setObjectName(QStringLiteral("detailColumn"));
        setMinimumWidth(minimumPanelWidth);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(this);
        layout->addWidget(m_stack);

        m_placeholder = new QWidget(m_stack);
        m_placeholder->setObjectName(QStringLiteral("selectNodePlaceholder"));
        m_placeholder->setAutoFillBackground(true);
        m_placeholder->setBackgroundRole(QPalette::Window);
        auto *placeholderLayout = new QVBoxLayout(m_placeholder);
        placeholderLayout->setSpacing(12);
        placeholderLayout->addStretch(1);
        m_icon = new QLabel(m_placeholder);
        placeholderLayout->addWidget(m_icon, 0, Qt::AlignHCenter);
        m_headline = new QLabel(tr("Select a Node"), m_placeholder);
        m_headline->setFont(velorin::look::systemFont(13, QFont::Bold));
        placeholderLayout->addWidget(m_headline, 0, Qt::AlignHCenter);
        m_caption = new QLabel(tr("Click any node on the\ncanvas to edit its properties."), m_placeholder);
        m_caption->setFont(velorin::look::systemFont(11));
        m_caption->setAlignment(Qt::AlignHCenter);
        placeholderLayout->addWidget(m_caption, 0, Qt::AlignHCenter);
        placeholderLayout->addStretch(1);
        m_stack->addWidget(m_placeholder);

        // The panel is made when it is first shown, inside its window, so
        // that it finds the window's undo manager.
        m_panelPage = new QWidget(m_stack);
        m_panelPage->setObjectName(QStringLiteral("propertyPanelPage"));
        auto *panelLayout = new QVBoxLayout(m_panelPage);
        panelLayout->setContentsMargins(0, 0, 0, 0);
        m_stack->addWidget(m_panelPage);

        connect(m_workspace, &workspace::Workspace::changed, this, &DetailColumnView::refresh);
        lookReady();
        refresh();
    }

private:
    // The icon is a pixmap already drawn in one colour and cannot follow the palette, so it is
    // drawn anew each time. The labels just get a new colour in their own palettes.
    void applyLook() override
    {
        const QColor secondary = velorin::look::secondaryTextColor(palette());
        m_icon->setPixmap(appLook::icon(u"cursorarrow-click", secondary, 32, devicePixelRatioF()));
        appLook::setColor(m_headline, QPalette::WindowText, secondary);
        appLook::setColor(m_caption, QPalette::WindowText, secondary);
    }

    void refresh()
    {
        // Both are needed: a ruleset without a file still gives the placeholder. The panel is
        // built at most once; later selections reuse it, and losing the selection merely switches
        // the page.
        const bool showsPanel = m_workspace->selectedRuleset() && m_workspace->selectedFile();
        if (showsPanel && !m_panel) {
            // The window's undo manager is a direct child of the window.
            auto *undoManager = window()->findChild<platform::UndoManager *>(QString(), Qt::FindDirectChildrenOnly);
            m_panel = new properties::PropertyEditorView(m_workspace, undoManager, m_panelPage);
            m_panel->setValueEditorHooks(pickers::valueEditorHooks());
            m_panel->setMediaQuerySheetPresenter(&presentMediaQuerySheet);
            m_panelPage->layout()->addWidget(m_panel);
        }
        m_stack->setCurrentWidget(showsPanel ? m_panelPage : m_placeholder);
    }

    workspace::Workspace *m_workspace; // not owned
    QStackedWidget *m_stack = nullptr; // owned (child), as are the rest
    QWidget *m_placeholder = nullptr;
    QLabel *m_icon = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_caption = nullptr;
    QWidget *m_panelPage = nullptr;
    // Null until refresh() first finds a ruleset and a file selected, then kept.
    properties::PropertyEditorView *m_panel = nullptr;
};

} // namespace

// The request flag starts at the workspace's present value, so a request that already stands when
// the view is built does not count as a rise.
MainDetailView::MainDetailView(workspace::Workspace *workspace, canvas::CanvasController *canvasController,
                               variables::VariablesController *variablesController, QWidget *parent)
    : QWidget(parent)
    , m_workspace(workspace)
    , m_lastShouldAddProperty(workspace->shouldAddProperty())
{
    setObjectName(QStringLiteral("mainDetailView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *content = new ContentColumnView(workspace, canvasController, variablesController);
    m_canvasFrame = content->canvasFrame();
    // The order matters: widget(0) is the content and widget(1) the property column, as
    // scaleMinimumWidths() and MainWindow::focusPanes() expect. Pane::Second makes the property
    // column the pane that is shown and hidden.
    m_split = new SplitView(content, new DetailColumnView(workspace), SplitView::Pane::Second, initialPanelWidth, this);
    m_split->setObjectName(QStringLiteral("contentPanelSplit"));
    layout->addWidget(m_split);

    // Connected after the columns have made their own connections. Qt calls slots in the order
    // they were connected, so both columns have refreshed their pages before the pane is shown or
    // hidden.
    connect(m_workspace, &workspace::Workspace::changed, this, &MainDetailView::workspaceChanged);
    // Leaving the Rulesets tab folds the panel away before the canvas builds
    // the new tab, so that the tab is laid out once, at its final width: a
    // width change after the code tab is filled lays out every line again.
    connect(m_workspace, &workspace::Workspace::canvasTabChanging, this, [this] {
        // The test reads canvasTab(), so it relies on the workspace already returning the new tab
        // when it emits canvasTabChanging. Showing the pane is left to workspaceChanged().
        if (!showsPropertyPanel())
            m_split->hidePaneNow();
    });
    m_split->setPaneShown(showsPropertyPanel());
}

void MainDetailView::scaleMinimumWidths(double scale)
{
    // Computed from the constants, not from the current minimums, so repeated calls do not add up
    // and a scale of 1 restores the full widths. Rounding down keeps the sum within the scaled
    // total: at 0.333 the columns get 133 and 86, together 219 of 219.78.
    m_split->widget(0)->setMinimumWidth(int(std::floor(minimumContentWidth * scale)));
    m_split->widget(1)->setMinimumWidth(int(std::floor(minimumPanelWidth * scale)));
}

int MainDetailView::columnsMinimumWidth() const
{
    // A column's layout can ask for more than the minimum set on it, for instance with large
    // fonts, so the larger counts. With minimums of 400 and 260, hints of 350 and 280 and a handle
    // of 1, the result is 400 + 280 + 1 = 681.
    const auto needed = [](const QWidget *column) {
        return std::max(column->minimumWidth(), column->minimumSizeHint().width());
    };
    return needed(m_split->widget(0)) + needed(m_split->widget(1)) + m_split->handleWidth();
}

bool MainDetailView::showsPropertyPanel() const
{
    // A selected ruleset is not required: with rulesets in the file but none selected, the pane is
    // shown and holds the placeholder. The null test must come before rulesets().
    const model::CSSFilePtr &file = m_workspace->selectedFile();
    return m_workspace->canvasTab() == workspace::CanvasTab::Rulesets && file && !file->rulesets().isEmpty();
}

void MainDetailView::workspaceChanged()
{
    // Acts on the step from false to true, so a request that stays set does not pull the user back
    // after they choose another tab. The new value is stored before setCanvasTab(), which
    // re-enters this method: the inner call finds no rise and goes on to setPaneShown(), and the
    // outer one returns.
    const bool shouldAddProperty = m_workspace->shouldAddProperty();
    const bool rose = shouldAddProperty && !m_lastShouldAddProperty;
    m_lastShouldAddProperty = shouldAddProperty;
    if (rose && m_workspace->canvasTab() != workspace::CanvasTab::Rulesets) {
        // Announces a change, which comes back here and shows the panel.
        m_workspace->setCanvasTab(workspace::CanvasTab::Rulesets);
        return;
    }
    m_split->setPaneShown(showsPropertyPanel());
}

} // namespace velorin::app

#include "MainDetailView.moc"
