#include "CanvasFrame.h"

#include "CanvasController.h"
#include "CanvasToolBar.h"
#include "CardListModel.h"
#include "ComboBox.h"
#include "CanvasKeyFilter.h"
#include "MediaQuerySheet.h"
#include "NewRulesetSheet.h"
#include "NewVariableSheet.h"
#include "NodeCanvasView.h"

#include "look/TextFields.h"
#include "platform/Memory.h"
#include "workspace/Workspace.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QStackedLayout>
#include <QVariantAnimation>

namespace velorin::canvas {

using workspace::CanvasTab;

namespace {

// What a tab without its view shows: the window's background.
QWidget *placeholder(const QString &name, QWidget *parent)
{
    auto *widget = new QWidget(parent);
    widget->setObjectName(name);
    widget->setAutoFillBackground(true);
    widget->setBackgroundRole(QPalette::Window);
    return widget;
}

// How long the view of a newly shown tab takes to fade in.
constexpr int tabFadeMs = 150;

// Fades view in from transparent; input reaches it meanwhile as usual.
void fadeIn(QWidget *view)
{
    if (!view->isVisible())
        return;
    auto *effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0);
    view->setGraphicsEffect(effect); // owns it; a later fade replaces it
    auto *fade = new QPropertyAnimation(effect, "opacity", effect);
    fade->setDuration(tabFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // Drawn without the effect once it is opaque again.
    QObject::connect(fade, &QPropertyAnimation::finished, view, [view, effect] {
        if (view->graphicsEffect() == effect)
            view->setGraphicsEffect(nullptr);
    });
    fade->start();
}

// What the outgoing tab showed, drawn over the incoming one as it fades
// out; it takes no input and goes when it is clear.
class FadingSnapshot : public QWidget
{
public:
    FadingSnapshot(const QPixmap &picture, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
    {
        setObjectName(QStringLiteral("outgoingTab"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *fade = new QVariantAnimation(this);
        fade->setDuration(tabFadeMs);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toReal();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, &QObject::deleteLater);
        fade->start();
    }

    // The last of a tab switch to go, with the incoming tab's fade. The
    // memory the outgoing tab freed was given back as it went; this picture
    // (as large as the window) and the fade's went since, among blocks that
    // stay, and the C library keeps such memory unless told.
    ~FadingSnapshot() override { platform::returnFreedMemoryInBackground(0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setOpacity(m_opacity);
        painter.drawPixmap(0, 0, m_picture);
    }

private:
    QPixmap m_picture;
    qreal m_opacity = 1;
};

// Lays a picture of view over it, fading out, while the stack shows the
// next view.
void fadeOut(QWidget *view, QWidget *frame)
{
    if (!view || !view->isVisible() || view->size().isEmpty())
        return;
    auto *snapshot = new FadingSnapshot(view->grab(), frame);
    snapshot->setGeometry(view->geometry());
    snapshot->show();
    snapshot->raise();
}

bool sameInputs(const tabs::CodeTabInputs &a, const tabs::CodeTabInputs &b)
{
    return a.file == b.file && a.selectedRuleset == b.selectedRuleset
        && a.variableJumpRulesetId == b.variableJumpRulesetId && a.variableJumpPropertyId == b.variableJumpPropertyId
        && a.cursorBridge == b.cursorBridge && a.undoManager == b.undoManager;
}

// Closes and drops a sheet; it may be the one whose button is being handled.
template<typename Sheet>
void dismiss(QPointer<Sheet> &sheet)
{
    if (Sheet *shown = sheet.data()) {
        sheet = nullptr;
        shown->hide();
        shown->deleteLater();
    }
}

void showIfRefused(EditResult result, SheetDialog *sheet)
{
    if (result == EditResult::Refused)
        sheet->tellRefused();
}

} // namespace

CanvasFrame::CanvasFrame(CanvasController *controller, QWidget *parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("canvasFrame"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_nodes = new NodeCanvasView(controller, this);
    m_stack->addWidget(m_nodes);
    m_toolBar = new CanvasToolBar(controller);

    workspace::Workspace *workspace = controller->workspace();
    m_keys = new CanvasKeyFilter(this, this);
    m_keys->setup([this] { return isVisible() && m_controller->isKeyHandlingActive(); },
                  [workspace] { workspace->setShouldFocusPropertyPanel(true); },
                  [workspace] { workspace->setShouldDeleteRuleset(true); });

    // The controller reads the code tab's caret on its own signal from the
    // workspace, before the frame hears of the new tab here.
    connect(controller, &CanvasController::tabChanged, this, &CanvasFrame::syncTab);
    connect(m_toolBar, &CanvasToolBar::keyboardToContent, this, &CanvasFrame::focusTabContent);
    connect(workspace, &workspace::Workspace::selectedFileChanged, this, &CanvasFrame::syncTab);
    connect(workspace, &workspace::Workspace::changed, this, &CanvasFrame::syncCodeInputs);
    connect(controller, &CanvasController::stateChanged, this, [this] {
        syncCodeInputs();
        syncSheets();
    });
    syncTab();
}

CanvasFrame::~CanvasFrame()
{
    // The tool bar and the sheets live in the window; they go with the
    // canvas they report to.
    delete m_toolBar.data();
    delete m_newRulesetSheet.data();
    delete m_newVariableSheet.data();
    delete m_mediaQuerySheet.data();
}

CanvasToolBar *CanvasFrame::toolBar() const
{
    return m_toolBar;
}

void CanvasFrame::focusTabContent()
{
    QWidget *view = m_tabView ? m_tabView.data() : static_cast<QWidget *>(m_nodes);
    for (QWidget *widget = view->nextInFocusChain(); widget && view->isAncestorOf(widget);
         widget = widget->nextInFocusChain()) {
        if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && widget->isEnabled() && widget->isVisibleTo(view)
            && !widget->focusProxy()) {
            widget->setFocus(Qt::ShortcutFocusReason);
            return;
        }
    }
}

NewRulesetSheet *CanvasFrame::newRulesetSheet() const
{
    return m_newRulesetSheet;
}

NewVariableSheet *CanvasFrame::newVariableSheet() const
{
    return m_newVariableSheet;
}

MediaQuerySheet *CanvasFrame::mediaQuerySheet() const
{
    return m_mediaQuerySheet;
}

void CanvasFrame::setVariablesTabFactory(VariablesTabFactory factory)
{
    m_variablesFactory = std::move(factory);
    if (m_tabViewTab == int(CanvasTab::Variables))
        rebuildTabView();
}

void CanvasFrame::setCodeTabFactory(tabs::CodeTabFactory factory)
{
    m_codeFactory = std::move(factory);
    if (m_tabViewTab == int(CanvasTab::Code))
        rebuildTabView();
}

void CanvasFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    syncSheets();
}

void CanvasFrame::syncTab()
{
    // Without a file the frame is off screen: no tab view is kept.
    const std::optional<int> wanted =
        m_controller->file() && m_controller->workspace()->canvasTab() != CanvasTab::Rulesets
        ? std::optional(int(m_controller->workspace()->canvasTab()))
        : std::nullopt;
    if (wanted == m_tabViewTab && (m_tabView || !wanted))
        return;
    m_tabViewTab = wanted;
    if (m_toolBar)
        m_toolBar->showTabNow();
    rebuildTabView();
}

void CanvasFrame::rebuildTabView()
{
    // The outgoing tab fades out over the incoming one as that fades in.
    fadeOut(m_stack->currentWidget(), this);
    if (QWidget *old = m_tabView.data()) {
        m_tabView = nullptr;
        m_stack->removeWidget(old);
        // The code tab unlinks itself from the bridge as it goes.
        delete old;
    }
    m_codeInputs = {};
    if (m_nodes)
        m_nodes->cardModel()->setFollowing(!m_tabViewTab);
    if (!m_tabViewTab) {
        m_stack->setCurrentWidget(m_nodes);
        fadeIn(m_nodes);
        return;
    }
    QWidget *view = nullptr;
    if (*m_tabViewTab == int(CanvasTab::Variables)) {
        view = m_variablesFactory ? m_variablesFactory(m_controller, this) : nullptr;
        if (!view)
            view = placeholder(QStringLiteral("variablesPlaceholder"), this);
    } else {
        view = m_codeFactory ? m_codeFactory(this) : nullptr;
        if (!view)
            view = placeholder(QStringLiteral("codePlaceholder"), this);
    }
    m_tabView = view;
    m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    syncCodeInputs();
    fadeIn(view);
}

void CanvasFrame::syncCodeInputs()
{
    tabs::CodeTabView *code = codeTab();
    if (!code)
        return;
    const CanvasState &state = m_controller->state();
    tabs::CodeTabInputs inputs;
    inputs.file = m_controller->file();
    inputs.selectedRuleset = m_controller->workspace()->selectedRuleset();
    inputs.variableJumpRulesetId = state.codeJumpRulesetId;
    inputs.variableJumpPropertyId = state.codeJumpPropertyId;
    inputs.cursorBridge = &m_controller->codeCursorBridge();
    inputs.undoManager = m_controller->undoManager();
    if (!inputs.file || sameInputs(inputs, m_codeInputs))
        return;
    m_codeInputs = inputs;
    code->setInputs(inputs);
}

void CanvasFrame::syncSheets()
{
    // The live state: presenting a sheet can move the focus, which writes
    // the state again before this returns.
    const CanvasState &state = m_controller->state();
    // Presented only on screen, where the window they belong to is.
    const bool onScreen = isVisible();

    if (!state.showNewRulesetSheet) {
        dismiss(m_newRulesetSheet);
    } else if (onScreen) {
        if (!m_newRulesetSheet) {
            auto *sheet = new NewRulesetSheet(m_controller->existingMediaQueries(), window());
            m_newRulesetSheet = sheet;
            connect(sheet, &NewRulesetSheet::selectorEdited, m_controller, [this](const QString &text) {
                m_controller->modifyState([&text](CanvasState &fields) { fields.newSelectorText = text; });
            });
            connect(sheet, &NewRulesetSheet::mediaQueryEdited, m_controller, [this](const QString &text) {
                m_controller->modifyState([&text](CanvasState &fields) { fields.newRulesetMediaQuery = text; });
            });
            connect(sheet, &NewRulesetSheet::commitRequested, m_controller,
                    [this, sheet] { showIfRefused(m_controller->commitNewRulesetSheet(), sheet); });
            connect(sheet, &NewRulesetSheet::cancelRequested, m_controller, &CanvasController::cancelNewRulesetSheet);
            sheet->setTexts(state.newSelectorText, state.newRulesetMediaQuery);
            sheet->open();
        } else {
            m_newRulesetSheet->setTexts(state.newSelectorText, state.newRulesetMediaQuery);
        }
    }

    if (!state.showMediaQuerySheet) {
        dismiss(m_mediaQuerySheet);
    } else if (onScreen) {
        if (!m_mediaQuerySheet) {
            auto *sheet = new MediaQuerySheet(m_controller->isMediaQuerySheetEditing(),
                                              m_controller->existingMediaQueries(), window());
            m_mediaQuerySheet = sheet;
            connect(sheet, &MediaQuerySheet::textEdited, m_controller, [this](const QString &text) {
                m_controller->modifyState([&text](CanvasState &fields) { fields.mediaQueryText = text; });
            });
            connect(sheet, &MediaQuerySheet::commitRequested, m_controller,
                    [this, sheet] { showIfRefused(m_controller->commitMediaQuerySheet(), sheet); });
            connect(sheet, &MediaQuerySheet::cancelRequested, m_controller, &CanvasController::cancelMediaQuerySheet);
            sheet->setText(state.mediaQueryText);
            sheet->open();
        } else {
            m_mediaQuerySheet->setText(state.mediaQueryText);
        }
    }

    if (!state.showNewVariableSheet) {
        if (m_newVariableSheet) {
            dismiss(m_newVariableSheet);
            // The sheet opened over the variables tab: the keyboard goes there,
            // not back to where the command was given (the file tree, whose
            // next Down would show another file).
            if (m_controller->workspace()->canvasTab() == workspace::CanvasTab::Variables)
                focusTabContent();
        }
    } else if (onScreen) {
        if (!m_newVariableSheet) {
            const QList<RulesetChoice> choices = m_controller->newVariableRulesets();
            QStringList selectors;
            QStringList mediaQueries;
            for (const RulesetChoice &choice : choices) {
                selectors.append(choice.selector);
                mediaQueries.append(choice.mediaQuery);
            }
            auto *sheet = new NewVariableSheet(selectors, mediaQueries, window());
            m_newVariableSheet = sheet;
            connect(sheet, &NewVariableSheet::rulesetChosen, m_controller, [this, choices](int index) {
                if (index < 0 || index >= choices.size())
                    return;
                m_controller->modifyState(
                    [&choices, index](CanvasState &fields) { fields.newVariableRulesetId = choices[index].id; });
            });
            connect(sheet, &NewVariableSheet::nameEdited, m_controller, [this](const QString &text) {
                m_controller->modifyState([&text](CanvasState &fields) { fields.newVariableName = text; });
            });
            connect(sheet, &NewVariableSheet::valueEdited, m_controller, [this](const QString &text) {
                m_controller->modifyState([&text](CanvasState &fields) { fields.newVariableValue = text; });
            });
            connect(sheet, &NewVariableSheet::selectorEdited, m_controller, [this](const QString &text) {
                m_controller->modifyState([&text](CanvasState &fields) { fields.newVariableSelector = text; });
            });
            connect(sheet, &NewVariableSheet::commitRequested, m_controller,
                    [this, sheet] { showIfRefused(m_controller->commitNewVariableSheet(), sheet); });
            connect(sheet, &NewVariableSheet::cancelRequested, m_controller, &CanvasController::cancelNewVariableSheet);
            sheet->setTexts(state.newVariableName, state.newVariableValue, state.newVariableSelector);
            sheet->open();
        } else {
            m_newVariableSheet->setTexts(state.newVariableName, state.newVariableValue, state.newVariableSelector);
        }
    }
}

} // namespace velorin::canvas
