#pragma once

#include "SheetDialog.h"

class QLineEdit;

namespace velorin::canvas {

class ComboBox;

// The sheet in which a new ruleset's selector and optional media query are
// typed. The texts belong to its presenter, which fills them in through
// setTexts() and follows the edited signals.
//
// "Add" (and Return) is enabled while the selector is not blank after
// trimming spaces and tabs; Escape and "Cancel" cancel. The caret starts in
// the selector field. Tab in the media-query box stays there.
class NewRulesetSheet : public SheetDialog
{
    Q_OBJECT

public:
    // existingMediaQueries: the choices of the media-query box.
    explicit NewRulesetSheet(const QStringList &existingMediaQueries, QWidget *parent = nullptr);

    void setTexts(const QString &selector, const QString &mediaQuery);
    static bool isSelectorPresent(QStringView selector);

    QLineEdit *selectorField() const { return m_selector; }
    ComboBox *mediaQueryBox() const { return m_mediaQuery; }
    QPushButton *addButton() const { return primaryButton(); }

Q_SIGNALS:
    void selectorEdited(const QString &selector);
    void mediaQueryEdited(const QString &mediaQuery);

protected:
    void showEvent(QShowEvent *event) override;
    bool canCommit() const override;

private:
    QLineEdit *m_selector = nullptr; // owned (children), as is the box
    ComboBox *m_mediaQuery = nullptr;
};

} // namespace velorin::canvas
