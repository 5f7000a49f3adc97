#pragma once

#include "model/CSSProperty.h"
#include "model/CSSRuleset.h"
#include "model/ItemId.h"

#include <QObject>
#include <QPointer>

#include <optional>

class QAbstractScrollArea;
class QColor;
class QFont;
class QLineEdit;
class QRect;

namespace velorin::canvas {

class CanvasController;

// The line edit over the marker and name of the card being renamed: the
// only widget among the painted cards. It follows the controller's edit,
// writes each keystroke to the edit's text, commits on Return or when the
// focus leaves it for elsewhere, and cancels on Escape. A field that
// lingers after the edit moved on to another card changes nothing.
class CardRenameField : public QObject
{
    Q_OBJECT

public:
    // controller: not owned, must outlive the field. The line edit is a
    // child of column's viewport; the column takes the focus back when the
    // field goes while holding it.
    CardRenameField(CanvasController *controller, QAbstractScrollArea *column);
    // Its focus-out, as the viewport deletes it, commits nothing.
    ~CardRenameField() override;

    QLineEdit *editor() const;
    bool isEditing(const model::RulesetId &id) const;
    const std::optional<model::RulesetId> &rulesetId() const { return m_id; }

    // Matches the field to the edit of a shown card (none: the field goes),
    // taking on text the edit got from elsewhere. True when it made a new
    // field, still hidden: place() it, then open() it.
    bool sync(const std::optional<model::RulesetId> &shownEdit, const QFont &font);
    void place(const QRect &rect, const QColor &textColor);
    void open();
    void drop();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    CanvasController *m_controller; // not owned
    QAbstractScrollArea *m_column;  // not owned
    QPointer<QLineEdit> m_editor;   // owned (child of the viewport)
    std::optional<model::RulesetId> m_id;
};

} // namespace velorin::canvas
