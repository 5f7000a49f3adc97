/*
 * Builds the panel's header, list and bottom bar and keeps them in step with the controller. User
 * actions go to the controller as calls; its changed signal comes back to refresh(), which reads
 * the whole state again instead of applying a difference. The shown ruleset's own notifier leads
 * to the same place, through the connection watchRuleset() moves from ruleset to ruleset. Colours
 * are set by applyLook(), once the widgets exist and again when the palette changes. The selector
 * field decides which keys end a rename and where the keyboard goes afterwards.
 */
#include "PropertyEditorView.h"

#include "AddPropertyRow.h"
#include "AutocompleteField.h"
#include "PanelLook.h"
#include "PropertyListView.h"
#include "PropertyRowView.h"
#include "WrappedTitle.h"

#include "look/Contrast.h"
#include "look/KeyboardToolButton.h"
#include "model/CSSRulesetNotifier.h"
#include "platform/MainQueue.h"
#include "workspace/Workspace.h"
#include "look/Palette.h"
#include "look/Fonts.h"
#include "look/TextFields.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

namespace velorin::properties {

namespace {

constexpr int selectorFocusDelayMs = 50;
constexpr int titlePixelSize = 15;

QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // applyLook() finds the dividers by this name. It tints their WindowText role, which a plain
    // frame is drawn in.
    line->setObjectName(QStringLiteral("panelDivider"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    return line;
}

// The header's selector field: Return, Escape, Tab and Shift+Tab are its
// own. When Return or Tab closes it, the keyboard stays in the panel on the
// title, which shows the selector again (after Tab the first row takes it
// from there); Shift+Tab renames as Return does and takes the keyboard back
// out of the panel.
class SelectorField : public QLineEdit
{
public:
    SelectorField(PropertyEditorController *controller, QWidget *title, QWidget *parent)
        : QLineEdit(parent)
        , m_controller(controller)
        , m_title(title)
    {
        velorin::look::holdWholeText(this);
    }

protected:
    // Tab has to be caught here, because QWidget::event() turns it into a focus move before
    // keyPressEvent() is tried. Returning true also when the controller refuses the text stops
    // that default move, so a refusal does not push the keyboard out of the field.
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            const int key = keyEvent->key();
            // Shift+Tab can arrive as Backtab or as Tab with the Shift modifier, so both forms
            // count.
            const bool backwards =
                key == Qt::Key_Backtab || (key == Qt::Key_Tab && (keyEvent->modifiers() & Qt::ShiftModifier));
            if (backwards) {
                if (m_controller->commitRenameSelector()) {
                    // The backward move starts from the window's current focus widget, so the
                    // title takes the focus before the move is made.
                    keepKeyboardOnTitle();
                    focusNextPrevChild(false);
                }
                return true;
            }
            if (key == Qt::Key_Tab) {
                if (m_controller->tabFromSelector())
                    keepKeyboardOnTitle();
                return true;
            }
        }
        return QLineEdit::event(event);
    }

    // Return and Escape never reach QLineEdit, so it emits no returnPressed() for them; the
    // controller is told directly. Leaving the event accepted also keeps the key from travelling
    // on to the parent widgets.
    void keyPressEvent(QKeyEvent *event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (m_controller->commitRenameSelector())
                keepKeyboardOnTitle();
            return;
        case Qt::Key_Escape:
            m_controller->cancelEditingSelector();
            keepKeyboardOnTitle();
            return;
        default:
            QLineEdit::keyPressEvent(event);
        }
    }

private:
    // Relies on refresh() having run inside the controller call, since that is what hides the
    // field and shows the title. isVisible() is also false under a hidden parent, so nothing is
    // focused while the panel itself is not shown.
    void keepKeyboardOnTitle()
    {
        // The field has closed by now unless something reopened it.
        if (!isVisible() && m_title->isVisible())
            m_title->setFocus(Qt::OtherFocusReason);
    }

    PropertyEditorController *m_controller; // not owned
    QWidget *m_title;                       // not owned: a sibling in the header
};

} // namespace

// Qt's default Tab order is the order of creation, so the title, the selector field, the list and
// the sort button are visited as they are made here. The first applyLook() and refresh() come last
// because they use nearly all of these widgets.
PropertyEditorView::PropertyEditorView(workspace::Workspace *workspace, platform::UndoManager *undoManager,
                                       QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("propertyEditorView"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // Made before the selector field and the list: both keep this pointer, and the list already
    // reads the controller's state in its constructor.
    m_controller = new PropertyEditorController(workspace, undoManager, this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("panelHeader"));
    auto *headerLayout = new QVBoxLayout(m_header);
    headerLayout->setContentsMargins(16, 12, 16, 12);
    headerLayout->setSpacing(4);
    const QFont titleFont = velorin::look::monospaceFont(titlePixelSize, QFont::DemiBold);
    // At most three lines of a long selector.
    m_title = new WrappedTitle(3, m_header);
    m_title->setObjectName(QStringLiteral("panelTitle"));
    m_title->setFont(titleFont);
    headerLayout->addWidget(m_title);
    m_selectorField = new SelectorField(m_controller, m_title, m_header);
    m_selectorField->setObjectName(QStringLiteral("selectorField"));
    m_selectorField->setFrame(false);
    m_selectorField->setPlaceholderText(tr("selector"));
    m_selectorField->setAccessibleName(tr("Selector"));
    m_selectorField->setFont(titleFont);
    m_selectorField->hide();
    headerLayout->addWidget(m_selectorField);
    m_count = new QLabel(m_header);
    m_count->setObjectName(QStringLiteral("declarationCount"));
    m_count->setFont(velorin::look::systemFont(11));
    headerLayout->addWidget(m_count);
    layout->addWidget(m_header);
    layout->addWidget(divider(this));

    m_list = new PropertyListView(m_controller, workspace, this);
    layout->addWidget(m_list, 1);
    layout->addWidget(divider(this));

    auto *bottomBar = new QWidget(this);
    bottomBar->setObjectName(QStringLiteral("panelBottomBar"));
    auto *barLayout = new QHBoxLayout(bottomBar);
    barLayout->setContentsMargins(12, 12, 12, 12);
    m_addButton = new QToolButton(bottomBar);
    m_addButton->setObjectName(QStringLiteral("addPropertyButton"));
    m_addButton->setText(tr("Add Property"));
    m_addButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_addButton->setAutoRaise(true);
    // A click on the button takes no focus, so it does not pull the keyboard out of a field by
    // itself.
    m_addButton->setFocusPolicy(Qt::NoFocus);
    m_addButton->setFont(velorin::look::systemFont(13));
    m_addButton->setIconSize(QSize(12, 12));
    barLayout->addWidget(m_addButton);
    barLayout->addStretch(1);
    m_sortButton = new velorin::look::KeyboardToolButton(bottomBar);
    m_sortButton->setObjectName(QStringLiteral("sortButton"));
    m_sortButton->setToolTip(tr("Sort Alphabetically"));
    m_sortButton->setAccessibleName(m_sortButton->toolTip());
    m_sortButton->setIconSize(QSize(13, 13));
    // After the rows in the panel's Tab order.
    barLayout->addWidget(m_sortButton);
    layout->addWidget(bottomBar);

    connect(m_title, &WrappedTitle::clicked, this, [this] {
        if (!m_controller->isMultiSelect())
            m_controller->beginEditingSelector();
    });
    connect(m_addButton, &QToolButton::clicked, m_controller, &PropertyEditorController::beginAddingProperty);
    connect(m_sortButton, &QToolButton::clicked, m_controller, &PropertyEditorController::sortPropertiesAlphabetically);
    // textEdited, unlike textChanged, is not emitted by setText(), so the text refresh() writes
    // into the field does not come back as an edit.
    connect(m_selectorField, &QLineEdit::textEdited, m_controller, &PropertyEditorController::setSelectorText);
    connect(m_controller, &PropertyEditorController::changed, this, &PropertyEditorView::refresh);
    connect(m_controller, &PropertyEditorController::focusReleaseRequested, this, &PropertyEditorView::releaseFocus);
    connect(m_controller, &PropertyEditorController::textRefused, this, &PropertyEditorView::tellRefusal);
    // Focusing is put off instead of done inside the signal: the field is shown only by refresh(),
    // which may not have run for this change yet.
    connect(m_controller, &PropertyEditorController::selectorFocusRequested, this,
            [this] { platform::postToMain(this, selectorFocusDelayMs, [this] { focusSelectorField(); }); });
    // Set once every pointer used by applyLook() and refresh() is filled; until then changeEvent()
    // would reach null widgets.
    m_lookReady = true;
    applyLook();
    refresh();
}

PropertyEditorView::~PropertyEditorView()
{
    // QObject would drop the connection too, but only in its own destructor, when this class's
    // members are already gone.
    disconnect(m_rulesetConnection);
}

void PropertyEditorView::setValueEditorHooks(const ValueEditorHooks &hooks)
{
    m_list->setValueEditorHooks(hooks);
}

// Moves the subscription to the ruleset now shown. The same ruleset returns early, so refresh()
// can call this every time without piling up connections. A destroyed ruleset locks to null and so
// differs from a live one, even one at the same address.
void PropertyEditorView::watchRuleset()
{
    const model::CSSRulesetPtr &ruleset = m_controller->ruleset();
    if (ruleset == m_watchedRuleset.lock())
        return;
    disconnect(m_rulesetConnection);
    // Held weakly, so that watching a ruleset does not keep it alive after it is removed.
    m_watchedRuleset = ruleset;
    if (ruleset)
        m_rulesetConnection =
            connect(ruleset->notifier(), &model::CSSRulesetNotifier::changed, this, &PropertyEditorView::refresh);
}

void PropertyEditorView::refresh()
{
    watchRuleset();
    const model::CSSRulesetPtr &ruleset = m_controller->ruleset();
    const bool multi = m_controller->isMultiSelect();
    const bool editingSelector = !multi && m_controller->isEditingSelector();

    if (multi)
        m_title->setText(tr("%1 rulesets selected").arg(m_controller->allSelectedRulesets().size()));
    else
        m_title->setText(ruleset ? ruleset->selector() : QString());
    m_title->setCursor(multi ? Qt::ArrowCursor : Qt::IBeamCursor);
    m_title->setRenamable(!multi);
    const QColor titleColor =
        multi ? velorin::look::secondaryTextColor(palette()) : palette().color(QPalette::WindowText);
    // A role set explicitly no longer follows the panel's palette, so the title's colour is
    // compared and rewritten at each refresh. The comparison spares the title a palette change
    // when nothing differs.
    if (m_title->palette().color(QPalette::WindowText) != titleColor) {
        QPalette titlePalette = m_title->palette();
        titlePalette.setColor(QPalette::WindowText, titleColor);
        m_title->setPalette(titlePalette);
    }
    // Equal text is left alone because setText() moves the cursor to the end and clears the undo
    // history, which would disturb typing whenever an edit comes back here through the controller.
    if (editingSelector && m_selectorField->text() != m_controller->selectorText())
        m_selectorField->setText(m_controller->selectorText());
    // Hiding a focused widget makes Qt pass the focus to the next one in Tab order; dropping it
    // first prevents that jump.
    if (!editingSelector && m_selectorField->hasFocus())
        m_selectorField->clearFocus();
    m_title->setVisible(!editingSelector);
    m_selectorField->setVisible(editingSelector);

    // The rows the list shows: a statement kept without a name ("@apply
    // px-4;") is written back but listed as no row, and counts as none.
    qsizetype declarations = 0;
    if (ruleset) {
        const QList<model::CSSProperty> properties = ruleset->properties();
        declarations = std::count_if(properties.cbegin(), properties.cend(),
                                     [](const model::CSSProperty &property) { return !property.name.isEmpty(); });
    }
    // Only 1 takes the singular: 0 gives "0 properties", also when no ruleset is shown, and 2
    // gives "2 properties".
    m_count->setText(declarations == 1 ? tr("%1 property").arg(declarations) : tr("%1 properties").arg(declarations));
    m_count->setVisible(!multi);

    m_addButton->setEnabled(!m_controller->isAddingProperty());
    m_sortButton->setVisible(!multi);
    m_sortButton->setEnabled(m_controller->canSortProperties());

    // The presenter is called once when the request appears, not at every refresh while it stands.
    // The flag is set before the call, since presenting or cancelling may change the controller
    // and lead back into refresh(). It falls again when the request is gone, so the next one is
    // presented too.
    if (m_controller->showsMediaQuerySheet() && !m_sheetPresented) {
        m_sheetPresented = true;
        if (m_presentSheet)
            m_presentSheet(m_controller, this);
        else
            m_controller->cancelMediaQuerySheet();
    } else if (!m_controller->showsMediaQuerySheet()) {
        m_sheetPresented = false;
    }
}

void PropertyEditorView::focusSelectorField()
{
    // Also when the field has closed meanwhile: a hidden field takes nothing.
    if (m_selectorField->isVisible()) {
        m_selectorField->setFocus(Qt::OtherFocusReason);
        velorin::look::selectWholeText(m_selectorField);
    }
}

// Chooses the widget the reason is shown at, then the wording. A case that finds no row leaves
// near null, and the panel itself stands in.
void PropertyEditorView::tellRefusal(const RefusedText &refused)
{
    QWidget *near = nullptr;
    switch (refused.field) {
    case RefusedText::Field::Selector:
        near = m_selectorField->isVisible() ? static_cast<QWidget *>(m_selectorField) : m_title;
        break;
    case RefusedText::Field::NewPropertyName:
    case RefusedText::Field::NewPropertyValue:
        if (AddPropertyRow *row = m_list->addRow())
            near = refused.field == RefusedText::Field::NewPropertyName ? static_cast<QWidget *>(row->nameField())
                                                                        : row->valueField();
        break;
    case RefusedText::Field::RowName:
    case RefusedText::Field::RowValue:
        // Either step can give null: the id is optional, and rowFor() knows only declarations that
        // have a widget now, not those scrolled out of view.
        if (PropertyRowView *row = refused.id ? m_list->rowFor(*refused.id) : nullptr) {
            QWidget *field = refused.field == RefusedText::Field::RowName ? static_cast<QWidget *>(row->nameField())
                                                                          : row->valueEditor();
            near = field && field->isVisible() ? field : row;
        }
        break;
    }
    if (!near)
        near = this;
    // Every reason except Blank gets the structure wording, so a reason added to the enum would
    // fall under it too.
    const QString why = refused.reason == RefusedText::Reason::Blank ? velorin::look::blankRefusal(refused.kept)
                                                                     : velorin::look::structureRefusal(refused.kept);
    velorin::look::showRefusal(near, why);
}

void PropertyEditorView::releaseFocus()
{
    // No text field of the window keeps the keyboard after an edit ends. In
    // the panel, a row or a button (taken by Tab only) keeps it, and a field
    // hands it to the row it belongs to, so the keyboard is never left
    // nowhere (F2 then edits the row again); the list itself lets it go.
    QWidget *focus = QApplication::focusWidget();
    // The application's focus may be in another window, such as a dialog, and is left there.
    if (!focus || focus->window() != window())
        return;
    if (isAncestorOf(focus)) {
        for (QWidget *holder = focus; holder && holder != this; holder = holder->parentWidget()) {
            // The policy is compared for equality, not tested as a bit: a line edit's StrongFocus
            // contains the TabFocus bit and would pass for a holder. From a row's name field, the
            // field fails the test and the walk climbs to the row, which takes the focus.
            if (holder->focusPolicy() == Qt::TabFocus && holder->isVisible() && holder->isEnabled()) {
                if (holder != focus)
                    holder->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    focus->clearFocus();
}

// Derives the colours from the panel's own palette and writes them into the children, so running
// it again is enough to follow a palette change. The icons are made anew because their colour is
// fixed when they are created.
void PropertyEditorView::applyLook()
{
    const QPalette &palette = this->palette();
    // Text and glyphs in the accent colour, readable on the panel.
    const QColor accent = look::accentInk(palette);
    const QColor secondary = velorin::look::secondaryTextColor(palette);
    QPalette countPalette = m_count->palette();
    countPalette.setColor(QPalette::WindowText, secondary);
    m_count->setPalette(countPalette);
    QPalette buttonPalette = m_addButton->palette();
    // Active and Inactive are written one by one so that Disabled can have a dimmer colour;
    // setColor() without a group would set all three.
    buttonPalette.setColor(QPalette::Active, QPalette::ButtonText, accent);
    buttonPalette.setColor(QPalette::Inactive, QPalette::ButtonText, accent);
    buttonPalette.setColor(QPalette::Disabled, QPalette::ButtonText, velorin::look::withAlpha(secondary, 0.7));
    m_addButton->setPalette(buttonPalette);
    const QColor glyph = look::accentInk(palette, QPalette::Window, look::glyphContrast);
    m_addButton->setIcon(PanelLook::glyphIcon(PanelLook::Glyph::Plus, glyph, 12, 1.1));
    m_sortButton->setIcon(PanelLook::glyphIcon(PanelLook::Glyph::SortArrows, glyph, 13, 1.0));
    for (QFrame *line : findChildren<QFrame *>(QStringLiteral("panelDivider"))) {
        QPalette linePalette = line->palette();
        linePalette.setColor(QPalette::WindowText, velorin::look::withAlpha(palette.color(QPalette::WindowText), 0.15));
        line->setPalette(linePalette);
    }
}

void PropertyEditorView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette changes arrive while the children are still being made, too.
    if (event->type() == QEvent::PaletteChange && m_lookReady) {
        // The title is not touched by applyLook(), as its colour depends on the selection;
        // refresh() sets it. Both write only to children's palettes, so no new PaletteChange comes
        // back to this widget.
        applyLook();
        refresh();
    }
}

} // namespace velorin::properties
