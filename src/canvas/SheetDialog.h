#pragma once

#include <QDialog>

class QPushButton;
class QVBoxLayout;

namespace velorin::canvas {

// What every sheet of the canvas is: a window-modal dialog with a bold title
// over its fields and a trailing row of "Cancel" and a primary button. It
// owns no model data and never closes itself: it reports the primary button
// (and Return, while the button is enabled) as commitRequested() when
// canCommit(), and "Cancel", Escape and the window's close button as
// cancelRequested(); its presenter decides.
//
// A sheet adds its fields to column() in its constructor, then calls
// finish(): the buttons come after the fields among its children, as on
// screen and in the order Tab visits them.
class SheetDialog : public QDialog
{
    Q_OBJECT

public:
    QPushButton *cancelButton() const { return m_cancel; }
    // The presenter refused the texts: the sheet stays open for correction,
    // the reason shown under the field being typed in.
    void tellRefused();

Q_SIGNALS:
    void commitRequested();
    void cancelRequested();

public Q_SLOTS:
    // Escape and the window's close button: asks the presenter to cancel.
    void reject() override;

protected:
    // title is the window's title too; primary the primary button's text.
    SheetDialog(const QString &name, const QString &title, const QString &primary, QWidget *parent);

    // The column under the title, 16 pixels between its rows.
    QVBoxLayout *column() const { return m_column; }
    QPushButton *primaryButton() const { return m_primary; }
    // Adds the buttons and sizes the sheet: width pixels wide, padding
    // included, and as high as its content.
    void finish(int width);
    // Whether the texts as they stand may be committed; by default always.
    virtual bool canCommit() const { return true; }
    // Enables the primary button while canCommit(); call after each edit.
    void updatePrimaryButton();

private:
    QVBoxLayout *m_column = nullptr; // owned by the sheet, as are the rest
    QString m_primaryText;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_primary = nullptr;
};

} // namespace velorin::canvas
