#pragma once

#include "CardAppearanceCache.h"
#include "CardColumnLayout.h"
#include "CardPainter.h"
#include "CardRenameField.h"
#include "DisplayOrder.h"
#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QAbstractScrollArea>

#include <optional>

class QLineEdit;
class QPainter;

namespace velorin::model {
class AppPreferences;
}

namespace velorin::canvas {

class CanvasController;
class CardHoverFade;
class CardSelectionFade;
class CardListModel;

// The column of ruleset cards on the Rulesets tab: a scrolling view that
// paints the cards of a CardListModel (only those in sight), one below the
// other, and forwards what the user does to the CanvasController.
//
// Clicks select (Shift for a range, Ctrl to add or remove one card, a
// quick second click to rename), a secondary click opens the card's menu,
// a drag of 8 pixels or more moves the card or the selection it belongs to,
// a click below the last card starts a new ruleset, and every click takes
// the focus from the filter field. The card being renamed is the only one
// with a widget: a line edit over its marker and name. The view follows
// the controller's scroll requests, bringing the card named to the top.
//
// It takes the keyboard focus (Tab reaches it) and, holding it, rings the
// card the keyboard stands on. Up and Down select the card above or below
// alone, Home and End the first and last, Page Up and Page Down a view's
// worth of cards away; with Shift they extend the selection from the
// focused card as a Shift click does, the keyboard moving the far end of
// that range. With no card to start from, Down, Page Down and Home take the
// first card and Up, Page Up and End the last. The view scrolls just enough
// to show the card reached. Return, Tab and Delete are not the column's:
// they go on to the window (see CanvasKeyFilter). Assistive technology reads
// the cards through CardColumnAccessible.
//
// A filter that hides every card shows "No rulesets match" instead.
class CardColumnView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    // controller, model, images and preferences: not owned; they must
    // outlive the view.
    CardColumnView(CanvasController *controller, CardListModel *model, ImageCache *images,
                   model::AppPreferences *preferences, QWidget *parent = nullptr);

    CardListModel *cardModel() const { return m_model; }

    // Where the card of ruleset id lies, in viewport coordinates: the whole
    // row with its indent, and the card's body; empty when it has no card.
    QRect cardRect(const model::RulesetId &id) const;
    QRect cardBodyRect(const model::RulesetId &id) const;
    // A hover button of that card (shown while the pointer is over it).
    QRect buttonRect(const model::RulesetId &id, CardButton button) const;
    // The line that marks where a dragged card would land, in viewport
    // coordinates; empty while there is none to draw.
    QRect dropLineRect() const;
    // The empty area below the last card, in viewport coordinates.
    QRect fillerRect() const;
    // The line edit of the card being renamed, or null.
    QLineEdit *selectorEditor() const { return m_renameField.editor(); }
    // The card whose hover buttons show.
    std::optional<model::RulesetId> hoveredId() const;

    // The text shown when the filter hides every card; empty otherwise.
    QString noMatchText() const;

    // The card at a point in viewport coordinates, or none.
    std::optional<model::RulesetId> cardAt(const QPoint &position) const;
    // Whether the card of ruleset id looks selected: in the multi-selection
    // or, while that is empty, the focused card.
    bool isSelected(const model::RulesetId &id) const;
    // The card the keyboard stands on: the far end of a range the keyboard
    // or a Shift click extended, else the focused card; none when that has
    // no card (no focus, or hidden by the filter).
    std::optional<model::RulesetId> currentId() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Press
    {
        QPointF position;    // viewport coordinates
        int scrollValue = 0; // the scroll position at the press
        std::optional<model::RulesetId> id;
        CardButton button = CardButton::None;
        DisplayOrder shown; // the cards as they were pressed
        bool dragging = false;
    };

    CardColumnLayout columnLayout() const;
    qreal contentHeight() const;
    QRectF rowRect(int row) const; // viewport coordinates
    int rowAt(const QPointF &point) const;
    bool showsNoMatch() const;
    int currentRow() const;
    // By value: a later lookup may move the cached entries.
    CardAppearance appearance(int row) const;
    CardPainter::State cardState(int row) const;
    CardButton buttonAt(int row, const QPointF &point) const;
    QRectF dropLine() const; // viewport coordinates
    DisplayOrder shownOrder() const;

    void paintNoMatch(QPainter &painter);
    void paintCards(QPainter &painter, const QRect &exposed);
    void paintDropLine(QPainter &painter);

    void workspaceChanged();
    void modelUpdated();
    void stateChanged();
    void preferencesChanged();
    void updateScrollRange();
    void applyScrollRequest();
    void setHovered(const std::optional<model::RulesetId> &id);
    void syncEditor();
    void placeEditor();
    void handlePress(QMouseEvent *event);
    void dragPressed(const QPointF &position);
    void clickPressedCard(const model::RulesetId &id, const DisplayOrder &shown, Qt::KeyboardModifiers modifiers);
    void pressButton(const model::RulesetId &id, CardButton button);
    enum class KeyMove { Select, Extend };
    void moveCurrent(int row, KeyMove move);
    void scrollToShow(int row);
    // Tells assistive technology where the keyboard stands when that moved
    // (or always, with Announce::Always) while the column has the focus.
    enum class Announce { WhenMoved, Always };
    void announceCurrent(Announce when);

    CanvasController *m_controller;       // not owned
    CardListModel *m_model;               // not owned
    ImageCache *m_images;                 // not owned
    model::AppPreferences *m_preferences; // not owned
    CardPainter m_painter;
    mutable CardAppearanceCache m_appearances;
    int m_paletteGeneration = 0;
    CardPalette m_palette;

    std::optional<Press> m_press;
    CardHoverFade *m_hover = nullptr; // owned (child)
    // A change of the focused card fades the outlines from how they were.
    CardSelectionFade *m_selectionFade = nullptr; // owned (child)
    // A member rather than a child: it goes before the viewport deletes
    // the line edit, so that deleting it commits nothing.
    CardRenameField m_renameField;

    // The far end of a range extended from the focused card, while the
    // focus stays where it was and the range holds it.
    std::optional<model::RulesetId> m_rangeEndId;
    std::optional<model::RulesetId> m_announcedId;

    std::optional<model::RulesetId> m_lastScrollToId;
    std::optional<model::RulesetId> m_pendingScrollId;
    const void *m_shownFile = nullptr; // identity only
};

} // namespace velorin::canvas
