#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

namespace velorin::sidebar {

// Paints the sidebar's rows. A folder row: folder glyph and name. A file
// row: document glyph, name (struck through while the file is gone from
// disk), a dot while the file has unsaved changes, and the counts line
// below. An unreadable file's row: the same, greyed, with why in place of
// the counts. Colours follow the selection and whether the view
// holds keyboard focus: the glyph is primary on the selected row, accent
// while unsaved, else secondary; the dot is primary on the selected row of
// a focused view, else accent.
//
// The rename field is a borderless line edit over the name line (the counts
// stay visible). It is opened by the controller as a persistent editor, so
// the current row moving on leaves it alone. Return, or focus leaving the
// field (a click elsewhere, Tab), commits (renameCommitted); Escape cancels
// (renameCancelled). Focus taken by another window or by a popup menu is no
// leave: the field stays, text and all. The model is never written through
// setModelData.
class SidebarDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit SidebarDelegate(QObject *parent = nullptr);

    // The colours of one file row's marks.
    struct MarkColors
    {
        QColor glyph;
        QColor dot;
        QColor name;
    };
    // primary is the text colour, or the highlighted text colour on the
    // selected row of a focused view (which is filled with the accent);
    // accent is the highlight colour; secondary is primary, faded.
    static MarkColors markColors(const QPalette &palette, bool selected, bool unsaved, bool viewFocused);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // A name cut short is read whole in a tooltip (where the row has no
    // tooltip of its own).
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;
    // The controller fills the field when renaming starts; later updates of
    // the row leave what the user typed alone.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Where the name is drawn in a row laid out in rowRect: the part a click
    // on the name hits.
    QRect nameRect(const QRect &rowRect, const QModelIndex &index) const;

Q_SIGNALS:
    // Return in the rename field of index, or focus leaving it, with the
    // text exactly as typed.
    void renameCommitted(const QPersistentModelIndex &index, const QString &text);
    // Escape in the rename field of index.
    void renameCancelled(const QPersistentModelIndex &index);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    // The line of the name (glyph excluded) in a row laid out in rowRect.
    QRect nameLineRect(const QRect &rowRect, const QModelIndex &index) const;

    mutable QHash<const QObject *, QPersistentModelIndex> m_editorIndexes;
};

} // namespace velorin::sidebar
