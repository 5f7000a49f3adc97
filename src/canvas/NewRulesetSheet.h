#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace velorin::canvas {

class ComboBox;

// The sheet in which a new ruleset's selector and optional media query are
// typed. It owns no model data: the texts belong to its presenter, which
// fills them in through setTexts() and follows textEdited signals; the sheet
// reports Add and Cancel and never closes itself.
//
// "Add" (and Return) is enabled while the selector is not blank after
// trimming spaces and tabs; Escape and "Cancel" cancel. The caret starts in
// the selector field. Tab in the media-query box stays there.
class NewRulesetSheet : public QDialog
{
    Q_OBJECT

public:
    // existingMediaQueries: the choices of the media-query box.
    explicit NewRulesetSheet(const QStringList &existingMediaQueries, QWidget *parent = nullptr);

    void setTexts(const QString &selector, const QString &mediaQuery);
    static bool isSelectorPresent(QStringView selector);

    QLineEdit *selectorField() const { return m_selector; }
    ComboBox *mediaQueryBox() const { return m_mediaQuery; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void selectorEdited(const QString &selector);
    void mediaQueryEdited(const QString &mediaQuery);
    void commitRequested();
    void cancelRequested();

public Q_SLOTS:
    // Escape and the window's close button: asks the presenter to cancel.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateAddButton();

    QLineEdit *m_selector = nullptr; // owned (children), as are the rest
    ComboBox *m_mediaQuery = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_add = nullptr;
};

} // namespace velorin::canvas
